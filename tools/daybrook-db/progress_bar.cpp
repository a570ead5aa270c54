// The generator's progress bar.
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace dbtool {

ProgressBar::ProgressBar(std::string label, std::int64_t total)
    : label_(std::move(label)), total_(total), terminal_(::isatty(STDERR_FILENO) == 1) {}

// shown_ is still -1 when nothing was drawn, and then no stray newline is written.
ProgressBar::~ProgressBar() {
    if (shown_ >= 0) {
        std::fputc('\n', stderr);
    }
}

void ProgressBar::Update(std::int64_t done) {
    if (!terminal_) {
        return;
    }
    // A total of 0 or less counts as complete, which also avoids dividing by zero.
    const int percent = total_ <= 0 ? 100 : static_cast<int>(done * 100 / total_);
    if (percent == shown_) {
        return;
    }
    shown_ = percent;
    constexpr int kWidth = 40;
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) {
        // At 45 percent, 45 * 40 / 100 gives 18 '#' and 22 '-'.
        bar[i] = i < percent * kWidth / 100 ? '#' : '-';
    }
    bar[kWidth] = '\0';
    // The carriage return redraws over the same line.
    std::fprintf(stderr, "\r[%s] %3d%% %lld/%lld %s", bar, percent, static_cast<long long>(done),
                 static_cast<long long>(total_), label_.c_str());
    std::fflush(stderr);
}

}  // namespace dbtool

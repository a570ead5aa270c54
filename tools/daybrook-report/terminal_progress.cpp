// The batch tool's terminal progress bar.
#include "terminal_progress.h"

#include <unistd.h>

#include <cstdio>

#include "common/calendar.h"

namespace {
constexpr int kBarWidth = 30;
}

TerminalProgress::TerminalProgress(DateNum fromDate, DateNum toDate)
    : onTerminal_(isatty(STDERR_FILENO) != 0), fromDate_(fromDate), toDate_(toDate) {}

// The window is ignored. Nothing is drawn when stderr is redirected or the run has progress
// switched off.
void TerminalProgress::ForceRepaint(HWND) {
    if (!onTerminal_ || g_progressState.showProgress != 1) {
        return;
    }
    // Day numbers count days, so their difference measures the range.
    const long total = static_cast<long>(toDate_) - fromDate_ + 1;
    const long done = g_progressState.daysRead;
    // Multiplies before dividing to keep the fraction: 4 of 10 days give 30 * 4 / 10 = 12 marks.
    // An empty or reversed range shows a full bar instead of dividing by zero.
    const int filled = total > 0 ? static_cast<int>(kBarWidth * done / total) : kBarWidth;
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) {
        bar[i] = i < filled ? '#' : '-';
    }
    bar[kBarWidth] = '\0';
    char day[12] = {};
    DateToText(day, g_progressState.currentDay);
    // The carriage return redraws over the same line, and the escape sequence erases what a longer
    // earlier text left behind.
    std::fprintf(stderr, "\r[%s] %s  days %ld/%ld  read %ld  written %ld\x1b[K", bar, day, done,
                 total, static_cast<long>(g_progressState.recordsRead),
                 static_cast<long>(g_progressState.recordsWritten));
    std::fflush(stderr);
    drawn_ = true;
}

void TerminalProgress::Finish() {
    if (drawn_) {
        std::fputc('\n', stderr);
    }
}

// The shared failure count: "failures lastFailureMs" in a private file under flock.
#include "signon_failures.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "corvane/profile.h"

namespace corvane::detail {
namespace {

constexpr int kMostFailuresCounted = 30;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::chrono::milliseconds DelayAfter(int failures) {
    if (failures <= 0) {
        return std::chrono::milliseconds(0);
    }
    const long base = std::max(0L, ProfileInt("SIGNON", "FailDelayMs", 1000));
    const long cap = std::max(0L, ProfileInt("SIGNON", "FailDelayMaxMs", 30000));
    long delay = base;
    for (int i = 1; i < failures && delay < cap; ++i) {
        delay *= 2;
    }
    return std::chrono::milliseconds(std::min(delay, cap));
}

SignOnFailures::SignOnFailures(const std::string& path) : file_(path) {
    long long failures = 0, last = 0;
    // An empty or unreadable count is no count: the file is this user's own.
    if (std::sscanf(file_.Read().c_str(), "%lld %lld", &failures, &last) == 2) {
        failures_ = static_cast<int>(std::clamp(failures, 0LL, 1LL * kMostFailuresCounted));
        lastFailureMs_ = last;
    }
}

void SignOnFailures::WaitOwed() const {
    const std::int64_t now = NowMs();
    const std::int64_t delay = DelayAfter(failures_).count();
    // A clock set back must not stretch the wait beyond one delay.
    const std::int64_t until = std::min(lastFailureMs_ + delay, now + delay);
    if (until > now) {
        std::this_thread::sleep_for(std::chrono::milliseconds(until - now));
    }
}

std::chrono::milliseconds SignOnFailures::Note(bool granted) {
    failures_ = granted ? 0 : std::min(failures_ + 1, kMostFailuresCounted);
    lastFailureMs_ = granted ? 0 : NowMs();
    file_.Write(std::to_string(failures_) + " " + std::to_string(lastFailureMs_) + "\n");
    return DelayAfter(failures_);
}

}  // namespace corvane::detail

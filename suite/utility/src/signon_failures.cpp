// The failure count's arithmetic and waits, and its keeper by DataPath.
#include "signon_failures.h"

#include <algorithm>
#include <thread>

#include "corvane/home.h"
#include "corvane/profile.h"
#include "server_link.h"
#include "signon_failures_file.h"
#include "signon_failures_server.h"

namespace corvane::detail {
namespace {

// Turns failures in a row into waiting time. LockSignOnFailures picks the keeper, whose
// constructor hands the stored count to Load; WaitOwed then sleeps off what the last failure left,
// and Note sets the new count, passes it to Store and returns the wait now due. Both waits come
// from DelayAfter.
constexpr int kMostFailuresCounted = 30;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// With the default settings the waits run 1000, 2000, 4000, 8000 and 16000 ms, then 30000, since
// 32000 is cut to the cap.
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

void SignOnFailures::Load(long long failures, long long lastFailureMs) {
    // Clamped before narrowing, so a stored 5000000000 becomes 30 and a negative count 0.
    failures_ = static_cast<int>(std::clamp(failures, 0LL, 1LL * kMostFailuresCounted));
    lastFailureMs_ = lastFailureMs;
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
    // Stored before the caller sleeps, so a process that ends during its wait has still been
    // counted.
    Store(failures_, lastFailureMs_);
    return DelayAfter(failures_);
}

std::unique_ptr<SignOnFailures> LockSignOnFailures(const std::string& name) {
    if (const auto uri = PracticeServerUri()) {
        return std::make_unique<ServerSignOnFailures>(*uri, name);
    }
    return std::make_unique<FileSignOnFailures>(UsersFilePath() + ".failures");
}

}  // namespace corvane::detail

// The process's answer limit and the note of a server that did not answer.
#include <atomic>
#include <mutex>

#include "qlmdb/server_limits.h"
#include "server_silence.h"
#include "server_uri/server_answers.h"

namespace qlmdb {
namespace {

// Keeps two separate pieces of process-wide state: an answer limit, and a silence flag whose
// reason text changes with it under one lock.
std::atomic<long long> g_limitMs{server_uri::kDefaultAnswerLimit.count()};
std::atomic<bool> g_silent{false};
std::mutex g_reasonLock;
std::string g_reason;

}  // namespace

void SetServerAnswerLimit(std::chrono::milliseconds limit) {
    // Zero or a negative count, such as -5, restores the default.
    g_limitMs = limit.count() > 0 ? limit.count() : server_uri::kDefaultAnswerLimit.count();
}

std::chrono::milliseconds ServerAnswerLimit() {
    return std::chrono::milliseconds(g_limitMs.load());
}

namespace internal {

void NoteNoAnswer(const std::string& why) {
    const std::lock_guard<std::mutex> hold(g_reasonLock);
    g_reason = why;
    // Set while the lock is held, so a caller that sees the flag and then asks for the reason
    // waits until the text is written.
    g_silent = true;
}

bool ServerSilent() {
    return g_silent.load(std::memory_order_relaxed);
}

std::string NoAnswerReason() {
    const std::lock_guard<std::mutex> hold(g_reasonLock);
    // The copy is made before the lock is released.
    return g_reason;
}

void ForgetNoAnswer() {
    const std::lock_guard<std::mutex> hold(g_reasonLock);
    g_reason.clear();
    g_silent = false;
}

}  // namespace internal
}  // namespace qlmdb

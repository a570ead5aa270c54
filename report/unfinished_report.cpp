// The guard keeps the folder's descriptor and the file's name in static storage, so that the
// handler needs nothing but unlinkat, which is safe to call there.
#include "report/unfinished_report.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_folderFd = -1;
char g_name[NAME_MAX + 1];
struct sigaction g_previous[std::size(kInterruptions)]{};

bool IsInterruption(int signal) {
    for (const int interruption : kInterruptions) {
        if (signal == interruption) {
            return true;
        }
    }
    return false;
}

sigset_t Interruptions() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterruptions) {
        sigaddset(&set, signal);
    }
    return set;
}

extern "C" void RemoveAndEnd(int signal) {
    EndBySignal(signal);
}

}  // namespace

HeldInterruptions::HeldInterruptions() {
    const sigset_t set = Interruptions();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

HeldInterruptions::~HeldInterruptions() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

UnfinishedReportGuard::UnfinishedReportGuard(int folderFd, const char* name) {
    std::strncpy(g_name, name, sizeof g_name - 1);
    g_folderFd = folderFd;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    action.sa_mask = Interruptions();
    for (size_t i = 0; i < std::size(kInterruptions); ++i) {
        ::sigaction(kInterruptions[i], nullptr, &g_previous[i]);
        // A run started under nohup keeps running when its terminal goes.
        if (g_previous[i].sa_handler != SIG_IGN) {
            ::sigaction(kInterruptions[i], &action, nullptr);
        }
    }
}

UnfinishedReportGuard::~UnfinishedReportGuard() {
    for (size_t i = 0; i < std::size(kInterruptions); ++i) {
        ::sigaction(kInterruptions[i], &g_previous[i], nullptr);
    }
    g_folderFd = -1;
}

void EndBySignal(int signal) {
    if (IsInterruption(signal) && g_folderFd >= 0) {
        ::unlinkat(g_folderFd, g_name, 0);
        g_folderFd = -1;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    // In a handler the signal is blocked until now; once unblocked it ends the process.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::_exit(128 + signal);
}

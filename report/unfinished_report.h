// A report file under its temporary name goes with a run that Ctrl-C, SIGTERM or SIGHUP ends,
// so that no patient rows stay behind in a hidden file. A crash, SIGKILL or a damaged
// database still leave it where it is, for what it may show.
#pragma once

#include <signal.h>

// Blocks the signals that end a run while it lives, so that a file made under it is guarded
// before any of them can end the process.
class HeldInterruptions {
  public:
    HeldInterruptions();
    ~HeldInterruptions();
    HeldInterruptions(const HeldInterruptions&) = delete;
    HeldInterruptions& operator=(const HeldInterruptions&) = delete;

  private:
    sigset_t previous_;
};

// While it lives, one of those signals removes name in the open folder folderFd, then ends
// the process as the signal would have. A signal that this process ignores stays ignored.
// One at a time: the report being written.
class UnfinishedReportGuard {
  public:
    UnfinishedReportGuard(int folderFd, const char* name);
    ~UnfinishedReportGuard();
    UnfinishedReportGuard(const UnfinishedReportGuard&) = delete;
    UnfinishedReportGuard& operator=(const UnfinishedReportGuard&) = delete;
};

// Ends this process by signal, with its default action; the guarded file goes first when it
// is one of the signals that end a run. Safe in a signal handler.
[[noreturn]] void EndBySignal(int signal);

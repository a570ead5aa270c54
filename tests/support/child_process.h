// For tests: running a program as a child process without a shell, either to completion
// with its output captured, or in the background until the test stops it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace daybrook::testing {

struct ProcessResult {
    int status = -1;  // exit status; -1 when the process did not exit normally
    std::string out;  // everything it wrote to standard output
    std::string err;  // and to standard error
};

// The path of a built binary: BinFolder()/name.
std::string BinaryPath(const std::string& name);

// Runs argv (argv[0] a path, no PATH search), feeding input to its standard input, and waits
// for it. environment holds NAME=VALUE entries that replace or add to the test's own.
// Throws std::runtime_error when the program cannot be started.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = "",
                         const std::vector<std::string>& environment = {});

// A child process left running (a module holding the database, a helper taking a lock).
// Standard input holds input and then ends (/dev/null when input is empty), standard output
// is read through ReadLine, standard error is the test's. The destructor kills the child
// with SIGKILL if it still runs.
class BackgroundProcess {
  public:
    // Starts argv as RunProcess does; input is at most a pipe's buffer (64 KiB). Throws
    // std::runtime_error when it cannot be started.
    explicit BackgroundProcess(const std::vector<std::string>& argv,
                               const std::vector<std::string>& environment = {},
                               const std::string& input = "");
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // The next whole line of its standard output, without the line end; "" when the process
    // closed its output or wrote no whole line within timeoutMs.
    std::string ReadLine(int timeoutMs = 10000);
    // Sends signal and waits for the process; returns its wait status (as waitpid gives it).
    int Stop(int signal);
    // Waits for the process to end; returns its exit status, -1 when it was killed or has
    // been waited for already.
    int Wait();
    bool running() const { return pid_ > 0; }
    // The child's process id while it has not been waited for; -1 after.
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

// Runs work(i) for i in 0..count-1 in as many forked child processes, released together;
// true when every child finished it without an exception.
bool InChildProcesses(int count, const std::function<void(int)>& work);

}  // namespace daybrook::testing

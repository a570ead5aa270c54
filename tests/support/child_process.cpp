// Child processes of the tests: posix_spawn with pipes, never a shell.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/test_files.h"

// Starts programs and collects what they write and how they end. RunProcess and BackgroundProcess
// share one path: MakePipe makes the pipes, Spawn merges the environment and starts the program on
// them, and WaitFor reaps it. RunProcess pumps input and output in a loop until both outputs
// close, while BackgroundProcess keeps the child's pid and output pipe as its state between calls.
// After a spawn the parent closes its copies of the child's pipe ends, since the end of a stream
// shows only when no writer is left. InChildProcesses stands apart: it forks the test itself and
// runs a function in the copies.
extern char** environ;

namespace daybrook::testing {
namespace {

// The test's environment with the NAME=VALUE entries of changes replacing or added.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view inherited(*entry);
        const std::string_view name = inherited.substr(0, inherited.find('='));
        bool replaced = false;
        // Only the part before '=' is compared: with PGPASSFILE=/b among the changes, an inherited
        // PGPASSFILE=/a is dropped, so the child finds a single value for the name.
        for (const std::string& change : changes) {
            replaced = replaced || std::string_view(change).substr(0, change.find('=')) == name;
        }
        if (!replaced) {
            merged.emplace_back(inherited);
        }
    }
    merged.insert(merged.end(), changes.begin(), changes.end());
    return merged;
}

// The pointers borrow the buffers of texts, which must stay alive and unchanged while the result
// is used. The closing null marks the end of the array for posix_spawn.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The three descriptors remain the caller's to close, whether this returns or throws.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            int in, int out, int err) {
    if (argv.empty()) {
        throw std::runtime_error("no program to start");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    // Kept in a named local because variables points into its strings until posix_spawn returns.
    const std::vector<std::string> merged = MergedEnvironment(environment);
    std::vector<char*> arguments = Pointers(argv);
    std::vector<char*> variables = Pointers(merged);
    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, arguments.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message is made from that and not from
    // errno.
    if (failed != 0) {
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
    }
    return pid;
}

// A pipe whose two ends are not inherited (the child gets its copies through dup2).
void MakePipe(int fds[2]) {
    // Without O_CLOEXEC a child started later would inherit the write ends of other pipes, and
    // their readers would not see the end until that child was gone too.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe failed: ") + std::strerror(errno));
    }
}

// A descriptor to read input from: /dev/null when empty, else a pipe that already holds it
// all and is closed behind it, so that the child meets the end of its input after it.
int InputOf(const std::string& input) {
    if (input.empty()) {
        return open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    int fds[2];
    MakePipe(fds);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);  // more than the pipe holds fails instead of waiting
    const ssize_t put = write(fds[1], input.data(), input.size());
    close(fds[1]);
    // A non-blocking write may take only part of a long input, so a short count is refused as well
    // as an error.
    if (put != static_cast<ssize_t>(input.size())) {
        close(fds[0]);
        throw std::runtime_error("the input does not fit in a pipe");
    }
    return fds[0];
}

// Returns the raw wait status, to be taken apart with WIFEXITED and WEXITSTATUS, or -1 when
// waitpid fails for a reason other than an interrupting signal.
int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

}  // namespace

std::string BinaryPath(const std::string& name) {
    return BinFolder() + "/" + name;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& environment) {
    int in[2], out[2], err[2];
    MakePipe(in);
    MakePipe(out);
    MakePipe(err);
    pid_t pid = -1;
    // No child holds the pipes if Spawn throws, so all six ends are closed here before the
    // exception goes on.
    try {
        pid = Spawn(argv, environment, in[0], out[1], err[1]);
    } catch (...) {
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            close(fd);
        }
        throw;
    }
    // While this process kept out[1] or err[1] open, the reads below would never return 0 and the
    // loop would not end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A child that stops reading its input must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    ProcessResult result;
    std::size_t written = 0;
    if (input.empty()) {
        close(in[1]);
        // poll skips an entry with a negative descriptor, which is also how finished streams are
        // retired below.
        in[1] = -1;
    } else {
        fcntl(in[1], F_SETFL, O_NONBLOCK);  // a full pipe must not stop the reading below
    }
    // Input and output are served together, so a child that writes much before it reads
    // cannot wait on the test while the test waits on it.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    // The loop ends when both outputs are closed, not when the child exits: a grandchild that
    // inherited them keeps it going.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (poll(fds, 3, -1) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[65536];
            // A hang-up also leads here, and read still hands over what is left in the pipe before
            // it returns 0.
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            }
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            bool done = (fds[2].revents & POLLOUT) == 0;  // the child closed its input
            if (!done) {
                // Each write offers what is left: if the first takes 65536 of 100000 bytes, the
                // next starts at 65536 and offers 34464.
                const ssize_t put =
                    write(fds[2].fd, input.data() + written, input.size() - written);
                written += put > 0 ? static_cast<std::size_t>(put) : 0;
                // A full pipe or an interrupted write is tried again on a later round. Other
                // errors, such as EPIPE from a child that has closed its input, end the feeding
                // without failing the run.
                done = written == input.size() || (put < 0 && errno != EINTR && errno != EAGAIN);
            }
            if (done) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    // The child may close its outputs with input still unsent. The pipe must be closed before the
    // wait, or a child reading to the end of its input would never finish.
    if (fds[2].fd >= 0) {
        close(fds[2].fd);
    }
    const int status = WaitFor(pid);
    result.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::vector<std::string>& environment,
                                     const std::string& input) {
    const int in = InputOf(input);
    int out[2];
    MakePipe(out);
    // The destructor does not run for an object whose constructor throws, so the descriptors are
    // closed here by hand.
    try {
        pid_ = Spawn(argv, environment, in, out[1], STDERR_FILENO);
    } catch (...) {
        close(in);
        close(out[0]);
        close(out[1]);
        throw;
    }
    close(in);
    close(out[1]);
    out_ = out[0];
}

BackgroundProcess::~BackgroundProcess() {
    // pid_ is positive only until Stop or Wait has reaped the child, so the signal cannot reach
    // another process that was given the same number.
    if (pid_ > 0) {
        Stop(SIGKILL);
    }
    close(out_);
}

std::string BackgroundProcess::ReadLine(int timeoutMs) {
    for (;;) {
        // Earlier bytes are searched first: when one read brings "a\nb\n", this call returns "a"
        // and the next returns "b" without polling.
        if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        pollfd fd{out_, POLLIN, 0};
        if (poll(&fd, 1, timeoutMs) <= 0) {
            // An unfinished line stays in pending_, where a later call can complete it.
            return {};
        }
        char buffer[4096];
        const ssize_t got = read(out_, buffer, sizeof buffer);
        if (got <= 0) {
            return {};
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

int BackgroundProcess::Stop(int signal) {
    if (pid_ <= 0) {
        return -1;
    }
    // The wait that follows has no time limit, so signal must be one that ends the child.
    kill(pid_, signal);
    const int status = WaitFor(pid_);
    pid_ = -1;
    return status;
}

int BackgroundProcess::Wait() {
    if (pid_ <= 0) {
        return -1;
    }
    const int status = WaitFor(pid_);
    pid_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pipe serves as the starting gate. Each child blocks reading it, and the parent opens the gate
// by closing the write end once all the forks are done.
bool InChildProcesses(int count, const std::function<void(int)>& work) {
    int release[2];
    if (pipe(release) != 0) {
        return false;
    }
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // The child's own copy of the write end would otherwise keep its read from ever
            // meeting the end.
            close(release[1]);
            char go = 0;
            const bool released = read(release[0], &go, 1) == 0;  // the parent closed it
            int status = released ? 0 : 1;
            try {
                work(i);
            } catch (...) {
                status = 1;
            }
            // _exit keeps the child from returning into the test runner's code and from flushing
            // stdio buffers copied from the parent.
            _exit(status);
        }
        children.push_back(pid);
    }
    close(release[0]);
    close(release[1]);
    bool ok = true;
    for (const pid_t child : children) {
        int status = 0;
        // waitpid stands before ok in the condition so that the remaining children are still
        // reaped after one has failed.
        ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             ok;
    }
    return ok;
}

}  // namespace daybrook::testing

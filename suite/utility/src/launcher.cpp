// Starting programs without a shell: a PATH search, a double fork so no zombie is left, no
// descriptor handed on but the standard three, and a close-on-exec pipe that tells the
// parent whether the program was really executed.
#include "corvane/launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace corvane {
namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The files that exec should try for name, in PATH order.
std::vector<std::string> Candidates(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return {name};
    }
    const char* pathVariable = std::getenv("PATH");
    const std::string path = pathVariable != nullptr && pathVariable[0] != '\0'
                                 ? pathVariable
                                 : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> candidates;
    std::size_t from = 0;
    while (from <= path.size()) {
        std::size_t colon = path.find(':', from);
        if (colon == std::string::npos) {
            colon = path.size();
        }
        // An empty or relative entry would lead to the working folder, where anyone may have
        // left a program of that name: only absolute entries are searched.
        if (colon > from && path[from] == '/') {
            candidates.push_back(path.substr(from, colon - from) + "/" + name);
        }
        from = colon + 1;
    }
    return candidates;
}

// Closes every descriptor above the standard three but keep: whatever the program has open
// (the practice database, a report being written) is no business of the program started.
// Async-signal-safe.
void CloseDescriptorsBut(int keep) {
    if (keep > 3) {
        close_range(3, static_cast<unsigned>(keep) - 1, 0);
    }
    if (close_range(static_cast<unsigned>(keep) + 1, ~0U, 0) == 0) {
        return;
    }
    // Without close_range (kernels before 5.9): every possible descriptor.
    rlimit limit{};
    const rlim_t highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                               ? limit.rlim_cur
                               : 65536;
    for (rlim_t fd = 3; fd < highest; ++fd) {
        if (static_cast<int>(fd) != keep) {
            close(static_cast<int>(fd));
        }
    }
}

// Runs in the grandchild: only async-signal-safe calls. Never returns.
[[noreturn]] void ExecOrReport(const std::vector<std::string>& candidates, char* const* argv,
                               int reportFd) {
    CloseDescriptorsBut(reportFd);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int error = ENOENT;
    for (const std::string& candidate : candidates) {
        // execve, not execvp: execvp hands a file without a #! line to /bin/sh.
        execve(candidate.c_str(), argv, environ);
        if (errno != ENOENT && errno != ENOTDIR) {
            error = errno;
        }
    }
    ssize_t ignored = write(reportFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

}  // namespace

std::string FindProgram(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    for (const std::string& candidate : Candidates(name)) {
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

bool StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) {
        return false;
    }
    // Everything the children need is made before fork: after it only exec and _exit.
    const std::vector<std::string> candidates = Candidates(argv[0]);
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            ExecOrReport(candidates, arguments.data(), report[1]);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    bool started = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The pipe closes without a word when exec succeeded; a failed exec writes its errno.
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got != 0) {
        started = false;
    }
    return started;
}

}  // namespace corvane

// Child processes of the tool's tests: posix_spawn with pipes, no shell.
#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// Starts the tool as a child, wires its standard streams to pipes and collects its output and wait
// status. RunTool is the one-shot path: it feeds the input, drains both output pipes until they
// close, then reaps the child. BackgroundTool leaves the child running, hands out its output line
// by line and reaps it in Stop. Both rest on Spawn, Pipe and Wait, and the parent has to close its
// copies of the child's pipe ends after Spawn, or end of file would not arrive.
extern char** environ;

namespace dbtool::testing {
namespace {

pid_t Spawn(const std::vector<std::string>& args, int in, int out, int err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates made by dup2 do not carry close-on-exec, so these three stay open in the
    // child while the original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    const std::string path = ToolPath();
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, and it takes the path as
    // given, without a PATH search.
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        throw std::runtime_error("cannot start " + path);
    }
    return pid;
}

void Pipe(int fds[2]) {
    // Without O_CLOEXEC the child would keep its own copy of the write end of its input pipe and
    // would wait for an end of input that cannot come.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

TempFolder::TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dbtool-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern then holds the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    // The overload with an error code reports failure without throwing, which a destructor needs.
    std::filesystem::remove_all(path_, error);
}

std::string TempFolder::Write(const std::string& name, const std::string& content) const {
    const std::string file = *this / name;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The temporary stream is closed at the end of this statement, so the content is in the file
    // before the path is returned.
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

std::string ToolPath() {
    const char* bin = std::getenv("DAYBROOK_BIN");
    return std::string(bin != nullptr ? bin : ".") + "/daybrook-db";
}

ToolResult RunTool(const std::vector<std::string>& args, const std::string& input) {
    int in[2], out[2], err[2];
    Pipe(in);
    Pipe(out);
    Pipe(err);
    const pid_t pid = Spawn(args, in[0], out[1], err[1]);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The input is small; a closed pipe on the other side is not an error here.
    signal(SIGPIPE, SIG_IGN);
    if (!input.empty()) {
        [[maybe_unused]] const ssize_t written = ::write(in[1], input.data(), input.size());
    }
    ::close(in[1]);
    ToolResult result;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        ::poll(fds, 2, -1);
        for (int i = 0; i < 2; ++i) {
            // A finished stream has fd -1, which poll ignores, reporting no events for it.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    const int status = Wait(pid);
    // A child ended by a signal has no exit code and gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

BackgroundTool::BackgroundTool(const std::vector<std::string>& args) {
    int out[2];
    Pipe(out);
    const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_ = Spawn(args, devnull, out[1], STDERR_FILENO);
    ::close(devnull);
    ::close(out[1]);
    out_ = out[0];
}

BackgroundTool::~BackgroundTool() {
    if (pid_ > 0) {
        Stop(SIGKILL);
    }
    if (out_ >= 0) {
        ::close(out_);
    }
}

// Returns the next line without its line end. An empty result can mean a blank line, a timeout or
// end of output, and the timeout applies to each wait, not to the whole call.
std::string BackgroundTool::ReadLine(int timeoutMs) {
    for (;;) {
        if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        pollfd fd{out_, POLLIN, 0};
        if (::poll(&fd, 1, timeoutMs) <= 0) {
            return {};
        }
        char buffer[4096];
        const ssize_t got = ::read(out_, buffer, sizeof buffer);
        if (got <= 0) {
            return {};
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

int BackgroundTool::Stop(int signal) {
    ::kill(pid_, signal);
    const int status = Wait(pid_);
    // Marks the child as reaped, so the destructor does not signal a pid the system may have given
    // to another process.
    pid_ = -1;
    return status;
}

}  // namespace dbtool::testing

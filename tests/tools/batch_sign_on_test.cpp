// The batch tool's sign-on at a terminal, as a user meets it: the password prompt without
// echo, no core dumps while the password is in memory, and the terminal's echo back after
// Ctrl-C at the prompt, and after Ctrl-Z until the tool is continued.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "corvane/users.h"
#include "practice_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"

namespace {

using daybrook::testing::Eventually;

// The soft limit of core file sizes of process pid, as /proc shows it.
std::string CoreLimitOf(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);) {
        if (line.rfind("Max core file size", 0) == 0) {
            return line.substr(26, line.find(' ', 26) - 26);
        }
    }
    return "";
}

class BatchSignOnAtATerminal : public daybrook::testing::report::PracticeTest {
  protected:
    void SetUp() override {
        PracticeTest::SetUp();
        corvane::AddUser("clerk", {QLM_RIGHT_UTILITIES}, "secret");
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(slave_);
        for (const int fd : {events_[0], events_[1], continue_[0], continue_[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        PracticeTest::TearDown();
    }
    // Starts the tool on the terminal as its controlling terminal, with core dumps allowed.
    void Start() {
        pid_ = fork();
        if (pid_ == 0) {
            TakeTerminal();
            ExecTool();
        }
    }
    // Starts the tool as a job of a small job-control shell on the terminal, as a user's
    // shell runs it: the only way Ctrl-Z stops it (the kernel does not stop a process group
    // without a parent in its session). The shell writes 'S' to Events() when the job stops
    // and continues it in the foreground at a byte written to Continue(); it ends with the
    // job's exit status.
    void StartAsJob() {
        ASSERT_EQ(pipe(events_), 0);
        ASSERT_EQ(pipe(continue_), 0);
        pid_ = fork();
        if (pid_ != 0) {
            return;
        }
        TakeTerminal();
        signal(SIGTTOU, SIG_IGN);  // the shell hands the terminal to and fro
        const pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            tcsetpgrp(STDIN_FILENO, getpid());
            signal(SIGTTOU, SIG_DFL);
            ExecTool();
        }
        setpgid(job, job);
        tcsetpgrp(STDIN_FILENO, job);
        for (int status = 0;;) {
            if (waitpid(job, &status, WUNTRACED) != job) {
                _exit(126);
            }
            if (!WIFSTOPPED(status)) {
                _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
            }
            tcsetpgrp(STDIN_FILENO, getpgrp());
            char byte = 'S';
            if (write(events_[1], &byte, 1) != 1 || read(continue_[0], &byte, 1) != 1) {
                _exit(124);
            }
            tcsetpgrp(STDIN_FILENO, job);
            kill(-job, SIGCONT);
        }
    }
    int Events() const { return events_[0]; }
    int Continue() const { return continue_[1]; }
    void TakeTerminal() const {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
        dup2(slave_, STDERR_FILENO);
    }
    [[noreturn]] static void ExecTool() {
        const std::string tool = daybrook::testing::BinaryPath("daybrook-report");
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &unlimited);
        // AddressSanitizer turns core dumps off by itself unless told not to.
        const char* asan = getenv("ASAN_OPTIONS");
        const std::string options =
            (asan != nullptr ? std::string(asan) + ":" : "") + "disable_coredump=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        execl(tool.c_str(), tool.c_str(), "--user", "clerk", "--from", "03/01/2024", "--to",
              "03/04/2024", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Everything the tool wrote to the terminal so far.
    const std::string& Screen() {
        char chunk[512];
        pollfd ready{master_, POLLIN, 0};
        while (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
            const ssize_t got = read(master_, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            screen_.append(chunk, static_cast<size_t>(got));
        }
        return screen_;
    }
    bool EchoOn() const {
        termios settings{};
        return tcgetattr(slave_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }

    int master_ = -1;
    int slave_ = -1;
    int events_[2] = {-1, -1};
    int continue_[2] = {-1, -1};
    pid_t pid_ = -1;
    std::string screen_;
};

TEST_F(BatchSignOnAtATerminal, CtrlCAtThePromptLeavesTheEchoOnAndNoCoreDumpIsAllowedMeanwhile) {
    ASSERT_TRUE(EchoOn());
    Start();
    ASSERT_TRUE(Eventually([&] {
        return Screen().find("Password for clerk: ") != std::string::npos;
    })) << screen_;
    ASSERT_TRUE(Eventually([&] { return !EchoOn(); }));
    EXPECT_EQ(CoreLimitOf(pid_), "0");

    ASSERT_EQ(write(master_, "\x03", 1), 1);  // Ctrl-C
    int status = 0;
    ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(EchoOn());
    EXPECT_EQ(ReportText(), "");
}

TEST_F(BatchSignOnAtATerminal, CtrlZAtThePromptGivesTheEchoBackUntilContinued) {
    StartAsJob();
    ASSERT_TRUE(Eventually([&] { return !EchoOn(); }));
    ASSERT_EQ(write(master_, "\x1A", 1), 1);  // Ctrl-Z
    pollfd stopped{Events(), POLLIN, 0};
    ASSERT_EQ(poll(&stopped, 1, 10000), 1) << "the job did not stop";
    char event = 0;
    ASSERT_EQ(read(Events(), &event, 1), 1);
    EXPECT_TRUE(EchoOn());  // the shell's terminal, as it was

    ASSERT_EQ(write(Continue(), "c", 1), 1);  // fg
    ASSERT_TRUE(Eventually([&] { return !EchoOn(); }));
    int status = 0;
    ASSERT_EQ(write(master_, "secret\n", 7), 7);
    ASSERT_TRUE(Eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }));
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Screen();
    EXPECT_EQ(Screen().find("secret"), std::string::npos) << screen_;
    EXPECT_TRUE(EchoOn());
}

TEST_F(BatchSignOnAtATerminal, ThePasswordTypedIsNotShownAndSignsOn) {
    Start();
    ASSERT_TRUE(Eventually([&] { return !EchoOn(); }));
    ASSERT_EQ(write(master_, "secret\n", 7), 7);
    int status = 0;
    ASSERT_TRUE(Eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }));
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Screen();
    EXPECT_EQ(Screen().find("secret"), std::string::npos) << screen_;
    EXPECT_TRUE(EchoOn());
    EXPECT_NE(ReportText(), "");
}

}  // namespace

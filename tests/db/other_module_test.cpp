// The layer against other modules of the suite running in processes of their own: a record
// lock seen as busy, retried and prompted for, and an exclusive hold that stops the probe.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/keyed_reads.h"
#include "db/sessions.h"
#include "db/tables.h"
#include "db_fixture.h"
#include "qlmdb/faults.h"

extern char** environ;

namespace {

using dbtest::DbLayerTest;
using qlmdb::faults::Call;
using qlmdb::faults::CallCount;

// `daybrook-db hold` or `daybrook-db lock` in a process of its own, until it is killed.
class OtherModule {
  public:
    explicit OtherModule(std::vector<std::string> arguments) {
        const char* bin = std::getenv("DAYBROOK_BIN");
        const std::string program = std::string(bin != nullptr ? bin : ".") + "/daybrook-db";
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        const int failed =
            posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        stdin_ = toChild[1];
        stdout_ = fromChild[0];
        if (failed != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start " + program);
        }
    }
    ~OtherModule() {
        Kill();
        close(stdin_);
        close(stdout_);
    }
    OtherModule(const OtherModule&) = delete;
    OtherModule& operator=(const OtherModule&) = delete;

    // True once the process says that it holds what it was asked to: its first line on
    // standard output (waits up to 10 s). False when it ends first.
    bool Ready() {
        std::string said;
        pollfd ready{stdout_, POLLIN, 0};
        while (said.find('\n') == std::string::npos && poll(&ready, 1, 10000) == 1) {
            char buffer[64];
            const ssize_t got = read(stdout_, buffer, sizeof buffer);
            if (got <= 0) {
                return false;
            }
            said.append(buffer, static_cast<size_t>(got));
        }
        return said.find('\n') != std::string::npos;
    }

    // Kills the process as a crash would, and waits for it to be gone.
    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
};

// Records like its base, and runs a test's step when the busy prompt comes up.
class PromptingPresenter : public corvane::testing::RecordingPresenter {
  public:
    std::function<void()> onLockRetry;
    int Show(HWND owner, const corvane::Message& message) override {
        if (message.source == corvane::MessageSource::LockRetry && onLockRetry) {
            onLockRetry();
        }
        return RecordingPresenter::Show(owner, message);
    }
};

using OtherModuleTest = DbLayerTest;

TEST_F(OtherModuleTest, ALockedRecordIsRetriedThenPromptedForAndReadOnceTheLockIsGone) {
    WriteRetrySettings(3, 10);
    StartLayer();
    ASSERT_EQ(dbLayer.retryCount, 3);
    ASSERT_EQ(OpenTable(PatientTable), 1);
    OtherModule locker({"lock", DataFolder(), "Patient", "patientId=7"});
    ASSERT_TRUE(locker.Ready());

    PromptingPresenter presenter;
    presenter.SetActiveWindow(dbtest::kActiveWindow);
    uint64_t callsBeforePrompt = 0;
    presenter.onLockRetry = [&] {
        callsBeforePrompt = CallCount(Call::FindRec);
        locker.Kill();
    };
    presenter.QueueShowAnswer(QLM_IDRETRY);
    CountFromHere();
    std::vector<std::byte> record(dbtest::RecordLength(PatientTable.firstKeyNo));
    const int32_t id = 7;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadRecordByKey(dbtest::kOwnerWindow, PatientTable, 20, &id, 4, record.data()), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(dbtest::PatientIdOf(record), 7);
    EXPECT_EQ(callsBeforePrompt, 3u);
    EXPECT_EQ(CallCount(Call::FindRec), 4u);
    ASSERT_EQ(presenter.messages().size(), 1u);
    EXPECT_EQ(presenter.messages()[0].source, corvane::MessageSource::LockRetry);
    EXPECT_EQ(presenter.messages()[0].value1, PatientTable.firstKeyNo);
    EXPECT_EQ(presenter.owners()[0], dbtest::kOwnerWindow);

    // The other records of the table were never busy.
    const int32_t other = 5;
    EXPECT_EQ(DbFindRecord(20, &other, record.data()), 0);
}

TEST_F(OtherModuleTest, AnExclusiveHoldElsewhereStopsTheProbeUntilItsProcessDies) {
    StartLayer();
    OtherModule holder({"hold", DataFolder()});
    ASSERT_TRUE(holder.Ready());
    EXPECT_NE(DbOpenTable(LockProbeTable), 0);
    holder.Kill();
    EXPECT_EQ(DbOpenTable(LockProbeTable), 0);
}

}  // namespace

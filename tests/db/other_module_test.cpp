// The layer against other modules of the suite running in processes of their own: a record
// lock seen as busy, retried and prompted for, and an exclusive hold that stops the probe.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "db/keyed_reads.h"
#include "db/sessions.h"
#include "db/tables.h"
#include "db_fixture.h"
#include "qlmdb/faults.h"
#include "tests/support/child_process.h"
#include "tests/support/manual_clock.h"
#include "tests/support/record_builder.h"

namespace {

using daybrook::testing::BackgroundProcess;
using daybrook::testing::BinaryPath;
using daybrook::testing::RecordBuilder;
using daybrook::testing::RecordingPresenter;
using daybrook::testing::db::DbLayerTest;
using daybrook::testing::db::kActiveWindow;
using daybrook::testing::db::kOwnerWindow;
using namespace std::chrono_literals;
using qlmdb::faults::Call;
using qlmdb::faults::CallCount;

// `daybrook-db hold` or `daybrook-db lock` in a process of its own, until it is killed. It
// holds what it was asked to once it has written its first line.
std::vector<std::string> DbTool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), BinaryPath("daybrook-db"));
    return arguments;
}

// Records like its base, and runs a test's step when the busy prompt comes up.
class PromptingPresenter : public RecordingPresenter {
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
    BackgroundProcess locker(DbTool({"lock", DataFolder(), "Patient", "patientId=7"}));
    ASSERT_FALSE(locker.ReadLine().empty());

    PromptingPresenter presenter;
    presenter.SetActiveWindow(kActiveWindow);
    uint64_t callsBeforePrompt = 0;
    presenter.onLockRetry = [&] {
        callsBeforePrompt = CallCount(Call::FindRec);
        locker.Stop(SIGKILL);  // as a crash would
    };
    presenter.QueueShowAnswer(QLM_IDRETRY);
    CountFromHere();
    RecordBuilder record("Patient");
    const int32_t id = 7;
    daybrook::testing::ManualSteadyClock clock;
    clock.AdvanceOnEachReading(1ms);  // the pause spins on the clock
    EXPECT_EQ(ReadRecordByKey(kOwnerWindow, PatientTable, kPatientIdKey, &id, 4, record.data()), 0);
    EXPECT_GE(clock.Elapsed(), 20ms);  // two pauses before the prompt, none after it
    EXPECT_LT(clock.Elapsed(), 30ms);
    EXPECT_EQ(record.GetInt("patientId"), 7);
    EXPECT_EQ(callsBeforePrompt, 3u);
    EXPECT_EQ(CallCount(Call::FindRec), 4u);
    ASSERT_EQ(presenter.messages().size(), 1u);
    EXPECT_EQ(presenter.messages()[0].source, corvane::MessageSource::LockRetry);
    EXPECT_EQ(presenter.messages()[0].value1, PatientTable.firstKeyNo);
    EXPECT_EQ(presenter.owners()[0], kOwnerWindow);

    // The other records of the table were never busy.
    const int32_t other = 5;
    EXPECT_EQ(DbFindRecord(kPatientIdKey, &other, record.data()), 0);
}

TEST_F(OtherModuleTest, AnExclusiveHoldElsewhereStopsTheProbeUntilItsProcessDies) {
    StartLayer();
    BackgroundProcess holder(DbTool({"hold", DataFolder()}));
    ASSERT_FALSE(holder.ReadLine().empty());
    EXPECT_NE(DbOpenTable(LockProbeTable), 0);
    holder.Stop(SIGKILL);
    EXPECT_EQ(DbOpenTable(LockProbeTable), 0);
}

}  // namespace

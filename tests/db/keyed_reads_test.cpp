// Keyed reads and sets through the layer against a real engine: records read, the status
// rules, the busy retries counted as engine calls, the pause, and ReadRecordByKey's prompt
// and messages (busy answers injected where no other process holds a lock).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "db/keyed_reads.h"
#include "db/sessions.h"
#include "db/tables.h"
#include "db_fixture.h"
#include "qlmdb/faults.h"
#include "tests/support/manual_clock.h"
#include "tests/support/record_builder.h"

namespace {

using daybrook::testing::RecordBuilder;
using daybrook::testing::db::DbLayerTest;
using daybrook::testing::db::kActiveWindow;
using daybrook::testing::db::kDay;
using daybrook::testing::db::kDayEntryIds;
using daybrook::testing::db::kOwnerWindow;
using daybrook::testing::db::kPatientIds;
using daybrook::testing::db::Numbered;
using namespace std::chrono_literals;
using qlmdb::faults::Call;
using qlmdb::faults::CallCount;

// Runs the layer's keyed reads and set walks against a small real database and compares returned
// status, record contents, engine call counts and boxes shown. Most tests open the patient and
// procedure-log tables first. The two record buffers receive what the reads deliver and keep it
// between calls, so a field proves something only together with the status of the read before it.
// Where busy or failing answers are needed, fault rules are injected after the call counts are
// reset, because the reset also removes the rules.
class KeyedReadsTest : public DbLayerTest {
  protected:
    // Success is 1 here, while the reads themselves answer 0 for success. A failed ASSERT leaves
    // only this helper, and the calling test goes on.
    void OpenPatientsAndLog() {
        StartLayer();
        ASSERT_EQ(OpenTable(PatientTable), 1);
        ASSERT_EQ(OpenTable(ProcLogTable), 1);
    }
    // Exactly one box: the engine failure of a patient read, over the active window.
    void ExpectLockMessage(int error, int file) {
        // Fatal rather than EXPECT, since the lines below index the first message and owner.
        ASSERT_EQ(presenter_.messages().size(), 1u);
        const corvane::Message& shown = presenter_.messages()[0];
        EXPECT_EQ(shown.source, corvane::MessageSource::LockMessage);
        EXPECT_EQ(shown.value1, error);
        EXPECT_EQ(shown.value2, file);
        // The text must name the patient table even when value2 is 0, as it is without a session.
        EXPECT_NE(shown.text.find("the patient table (table 19) "), std::string::npos)
            << shown.text;
        EXPECT_EQ(presenter_.owners()[0], kActiveWindow);
    }
    RecordBuilder patient_{"Patient"};
    RecordBuilder entry_{"ProcLog"};
};

TEST_F(KeyedReadsTest, FindsARecordByKeyAndAnswers101ForAMissingOne) {
    OpenPatientsAndLog();
    for (int32_t id : kPatientIds) {
        EXPECT_EQ(DbFindRecord(kPatientIdKey, &id, patient_.data()), 0);
        EXPECT_EQ(patient_.GetInt("patientId"), id);
    }
    // 6 lies between the existing ids 5 and 7, so a read that settled for a neighbouring key would
    // be caught.
    const int32_t missing = 6;
    EXPECT_EQ(DbFindRecord(kPatientIdKey, &missing, patient_.data()), 101);
    EXPECT_EQ(dbLayer.status.lastError, 101);
}

TEST_F(KeyedReadsTest, ASetWalksTheDayInKeyOrderToTheEnd) {
    OpenPatientsAndLog();
    std::vector<int32_t> seen;
    // The loop ends on any nonzero status, so the check of lastError after it is what tells the
    // end of the set from a failed read.
    int16_t result = DbStartSet(kProcLogProcDateKey, &kDay, entry_.data(), 4);
    while (result == 0) {
        seen.push_back(entry_.GetInt("entryId"));
        result = DbNextInSet(kProcLogProcDateKey, entry_.data());
    }
    EXPECT_EQ(dbLayer.status.lastError, 101);
    EXPECT_EQ(seen, std::vector<int32_t>(std::begin(kDayEntryIds), std::end(kDayEntryIds)));
    // On a day without entries the start itself answers 101; there is no empty set to step
    // through.
    const DateNum empty = kDay + 100;
    EXPECT_EQ(DbStartSet(kProcLogEntryDateKey, &empty, entry_.data(), 4), 101);
}

TEST_F(KeyedReadsTest, WithoutASessionOrAnOpenTableNothingReachesTheEngine) {
    const int32_t id = 5;
    CountFromHere();
    // Without a session there is no key pointer at all. With one, the caller's own pointer comes
    // back, even though no table is open yet.
    EXPECT_EQ(DbMakeKey(kPatientIdKey, &id), nullptr);
    EXPECT_EQ(DbFindRecord(kPatientIdKey, &id, patient_.data()), 12);
    EXPECT_EQ(dbLayer.status.lastError, 12);
    EXPECT_EQ(dbLayer.status.lastFile, 0);

    StartLayer();
    CountFromHere();
    EXPECT_EQ(DbMakeKey(kPatientIdKey, &id), &id);
    EXPECT_EQ(dbLayer.status.lastResult, 0);
    struct Case {
        int16_t keyNo;
        // A plain function pointer is enough because the lambdas below capture nothing: the key is
        // a local of the lambda and kDay has namespace scope.
        int16_t (*read)(int16_t keyNo, void* record);
    };
    auto find = [](int16_t keyNo, void* record) {
        const int32_t key = 5;
        return DbFindRecord(keyNo, &key, record);
    };
    auto start = [](int16_t keyNo, void* record) { return DbStartSet(keyNo, &kDay, record, 4); };
    auto next = [](int16_t keyNo, void* record) { return DbNextInSet(keyNo, record); };
    const Case cases[] = {{kPatientIdKey, find},
                          {kProcLogEntryDateKey, start},
                          {kProcLogProcDateKey, next},
                          {62, find},
                          {0, start}};
    std::vector<std::byte> big(4096);
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(c.keyNo, big.data()), 26) << c.keyNo;
        EXPECT_EQ(dbLayer.status.lastError, 26);
        EXPECT_EQ(dbLayer.status.lastFile, c.keyNo);
    }
    EXPECT_EQ(CallCount(Call::FindRec) + CallCount(Call::StartSet) + CallCount(Call::NextRecInSet),
              0u);
}

TEST_F(KeyedReadsTest, ABusyRecordIsReadAgainUpToRetryCountCallsAndAtLeastOnce) {
    OpenPatientsAndLog();
    const int32_t id = 7;
    // The count is the total of calls, not of repeats after the first: 3 gives three calls, while
    // 0 and -4 still give one.
    for (int32_t retryCount : {10, 3, 1, 0, -4}) {
        dbLayer.retryCount = retryCount;
        CountFromHere();
        // A count of 0 keeps the rule in force for every call. It is injected anew in each round
        // because CountFromHere has just removed it.
        qlmdb::faults::Inject(Call::FindRec, 42, 0);
        EXPECT_EQ(DbFindRecord(kPatientIdKey, &id, patient_.data()), 42) << retryCount;
        EXPECT_EQ(dbLayer.status.lastError, 42);
        EXPECT_EQ(CallCount(Call::FindRec), static_cast<uint64_t>(std::max(1, retryCount)));
    }
}

TEST_F(KeyedReadsTest, EveryReadRetriesAndReadsTheRecordOnceItIsFree) {
    OpenPatientsAndLog();
    CountFromHere();
    // Each count is the number of busy answers before the engine works again, so the find takes 2
    // + 1 = 3 calls, the start 3 + 1 = 4, and the two steps together 13 + 1 = 14.
    qlmdb::faults::Inject(Call::FindRec, 42, 2);
    qlmdb::faults::Inject(Call::StartSet, 42, 3);
    qlmdb::faults::Inject(Call::NextRecInSet, 42, 13);
    const int32_t id = 5;
    EXPECT_EQ(DbFindRecord(kPatientIdKey, &id, patient_.data()), 0);
    EXPECT_EQ(patient_.GetInt("patientId"), 5);
    EXPECT_EQ(DbStartSet(kProcLogProcDateKey, &kDay, entry_.data(), 4), 0);
    EXPECT_EQ(entry_.GetInt("entryId"), kDayEntryIds[0]);
    EXPECT_NE(dbLayer.setHandles[ProcLogTable.fileNo], 0u);
    EXPECT_EQ(DbNextInSet(kProcLogProcDateKey, entry_.data()), 42);  // 10 busy calls: given up
    EXPECT_EQ(DbNextInSet(kProcLogProcDateKey, entry_.data()),
              0);  // 3 more busy answers, then the record
    // The step that gave up did not move the set: the next one delivers the second entry, 3, and
    // not the third, 4.
    EXPECT_EQ(entry_.GetInt("entryId"), kDayEntryIds[1]);
    EXPECT_EQ(CallCount(Call::FindRec), 3u);
    EXPECT_EQ(CallCount(Call::StartSet), 4u);
    EXPECT_EQ(CallCount(Call::NextRecInSet), 14u);
}

TEST_F(KeyedReadsTest, TheRetriesPauseBetweenCalls) {
    OpenPatientsAndLog();
    dbLayer.retryCount = 3;
    dbLayer.pauseMs = 15;
    qlmdb::faults::Inject(Call::FindRec, 42, 0);
    const int32_t id = 5;
    daybrook::testing::ManualSteadyClock clock;
    // Each reading moves the clock by 1 ms, so the waiting loop ends by itself and the test does
    // not depend on real time.
    clock.AdvanceOnEachReading(1ms);  // the pause spins on the clock
    EXPECT_EQ(DbFindRecord(kPatientIdKey, &id, patient_.data()), 42);
    // Two pauses between three calls, none after the last: 30 ms, and less than a third.
    EXPECT_GE(clock.Elapsed(), 30ms);
    EXPECT_LT(clock.Elapsed(), 45ms);

    dbLayer.pauseMs = 20;
    auto before = clock.Elapsed();
    // The result is 1 whether or not there was anything to wait for; zero and negative pauses
    // below return it too, without a wait.
    EXPECT_EQ(RetryPause(), 1);
    EXPECT_GE(clock.Elapsed() - before, 20ms);
    EXPECT_LT(clock.Elapsed() - before, 25ms);
    for (const int none : {0, -5}) {
        dbLayer.pauseMs = none;
        before = clock.Elapsed();
        EXPECT_EQ(RetryPause(), 1);
        EXPECT_LT(clock.Elapsed() - before, 5ms) << none;
    }
}

TEST_F(KeyedReadsTest, ReadRecordByKeyReadsTheRecordAndIsSilentWhenItIsMissing) {
    OpenPatientsAndLog();
    const int32_t id = -3;
    EXPECT_EQ(ReadRecordByKey(kOwnerWindow, PatientTable, kPatientIdKey, &id, 4, patient_.data()),
              0);
    EXPECT_EQ(patient_.GetInt("patientId"), -3);
    // Unlike other failures, a missing record is reported through the status alone, with no box.
    const int32_t missing = 8;
    EXPECT_EQ(
        ReadRecordByKey(kOwnerWindow, PatientTable, kPatientIdKey, &missing, 4, patient_.data()),
        101);
    EXPECT_TRUE(Shown().empty());
}

// The key value is padded with zeros, whatever lies behind the given bytes.
TEST_F(KeyedReadsTest, ReadRecordByKeyPadsAShortKeyValueWithZeros) {
    OpenPatientsAndLog();
    // With length 2 only 5, 0 count, and the padded little-endian key is 5. Had the two 0xFF bytes
    // been taken along, the key would be -65531, which no patient has.
    const unsigned char shortKey[4] = {5, 0, 0xFF, 0xFF};
    EXPECT_EQ(
        ReadRecordByKey(kOwnerWindow, PatientTable, kPatientIdKey, shortKey, 2, patient_.data()),
        0);
    EXPECT_EQ(patient_.GetInt("patientId"), 5);
}

TEST_F(KeyedReadsTest, ReadRecordByKeyAsksAboutABusyRecordAndReadsAgainOnRetry) {
    OpenPatientsAndLog();
    dbLayer.retryCount = 2;
    CountFromHere();
    // With two calls to a read, the four busy answers use up two reads and bring two prompts; the
    // third read succeeds at its first call, which makes five calls.
    qlmdb::faults::Inject(Call::FindRec, 42, 4);  // two whole reads stay busy
    presenter_.QueueShowAnswer(QLM_IDRETRY);
    presenter_.QueueShowAnswer(QLM_IDRETRY);
    const int32_t id = 7;
    EXPECT_EQ(ReadRecordByKey(kOwnerWindow, PatientTable, kPatientIdKey, &id, 4, patient_.data()),
              0);
    EXPECT_EQ(patient_.GetInt("patientId"), 7);
    EXPECT_EQ(CallCount(Call::FindRec), 5u);
    ASSERT_EQ(presenter_.messages().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(presenter_.messages()[i].source, corvane::MessageSource::LockRetry);
        EXPECT_EQ(presenter_.messages()[i].value1, PatientTable.firstKeyNo);
        EXPECT_EQ(presenter_.owners()[i], kOwnerWindow);
    }

    // Any answer but "read again" gives up with the busy status.
    presenter_.Clear();
    // Clears the counts and the used-up rule, so the four calls expected below are two reads of
    // two calls each, the second ended by the cancel.
    CountFromHere();
    qlmdb::faults::Inject(Call::FindRec, 42, 0);
    presenter_.QueueShowAnswer(QLM_IDRETRY);
    presenter_.QueueShowAnswer(QLM_IDCANCEL);
    EXPECT_EQ(ReadRecordByKey(kOwnerWindow, PatientTable, kPatientIdKey, &id, 4, patient_.data()),
              42);
    EXPECT_EQ(CallCount(Call::FindRec), 4u);
    EXPECT_EQ(presenter_.messages().size(), 2u);
}

TEST_F(KeyedReadsTest, ReadRecordByKeyReportsOtherErrorsOverTheActiveWindow) {
    OpenPatientsAndLog();
    qlmdb::faults::Inject(Call::FindRec, XRB_STORAGE);
    const int32_t id = 5;
    EXPECT_EQ(ReadRecordByKey(kOwnerWindow, PatientTable, kPatientIdKey, &id, 4, patient_.data()),
              XRB_STORAGE);
    // The failure box goes over the active window although the caller passed an owner; only the
    // busy prompt uses that owner.
    ExpectLockMessage(XRB_STORAGE, PatientTable.firstKeyNo);
}

TEST_F(KeyedReadsTest, ReadRecordByKeyWithoutASessionReportsError12) {
    const int32_t id = 5;
    EXPECT_EQ(ReadRecordByKey(kOwnerWindow, PatientTable, kPatientIdKey, &id, 4, patient_.data()),
              12);
    // StartLayer was not called, so the status carries file 0 instead of the table's number.
    ExpectLockMessage(12, 0);
}

TEST_F(KeyedReadsTest, AKeyLengthNoBufferCanHoldIsRefusedWithMessage3040) {
    OpenPatientsAndLog();
    CountFromHere();
    // Really one byte longer than the limit, so the length passed below matches the memory behind
    // it.
    const std::vector<std::byte> longKey(kMaxReadKeyLength + 1);
    const int32_t id = 5;
    EXPECT_EQ(ReadRecordByKey(kOwnerWindow, PatientTable, kPatientIdKey, &id, -1, patient_.data()),
              1);
    EXPECT_EQ(ReadRecordByKey(kOwnerWindow, PatientTable, kPatientIdKey, longKey.data(),
                              kMaxReadKeyLength + 1, patient_.data()),
              1);
    const std::string noMemory = Numbered(3040, 0, 0, QLM_MB_SYSTEMMODAL);
    // One box for each refusal, the negative length and the one past the limit. Both are turned
    // away before the engine is called, as the zero count shows.
    EXPECT_EQ(Shown(), (std::vector<std::string>{noMemory, noMemory}));
    EXPECT_EQ(CallCount(Call::FindRec), 0u);
}

}  // namespace

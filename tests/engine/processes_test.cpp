// Other modules as other processes: the exclusive hold against access modes, a record lock
// read as busy, both gone when their process is killed, a lock costing reads of another table
// no system call; a writer process while a set runs; fault rules from the environment; a
// writer that died inside its commit.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "engine_fixture.h"
#include "qlmdb/holds.h"
#include "qlmdb/speed_paths.h"
#include "tests/support/eventually.h"

namespace {

using daybrook::testing::Eventually;
using daybrook::testing::engine::EngineTest;
using daybrook::testing::engine::Helper;
using daybrook::testing::engine::LmdbEngineTest;
using daybrook::testing::engine::LogEntry;
using daybrook::testing::engine::Patient;
using daybrook::testing::engine::Record;

using Values = std::vector<int64_t>;

// Sets calls of this process against what another holder has done to the same database folder:
// usually a Helper child that holds, locks or writes, sometimes a DatabaseHold or RecordLock
// object here. The helper's first line is read before the checks go on, so that its hold, lock or
// write is in place by then. After a Kill the tests poll with Eventually, because the release need
// not show at once. In a walk XRB_StartSet delivers the first record itself, and a 0 from
// XRB_NextRecInSet means busy or finished, which only XRB_GetLastErrorNum tells apart.
TEST_P(EngineTest, AHoldOfAnotherProcessRefusesAccessModeOneUntilItDies) {
    const XRB_SESSION s = Session();
    Helper holder({"hold", dir.db()});
    ASSERT_EQ(holder.firstLine(), "ready");
    EXPECT_EQ(XRB_SetAccessMode(s, 1), XRB_HELD);
    EXPECT_EQ(XRB_GetLastResultNum(s), XRB_HELD);
    // Mode 2 is refused by the same hold, but with its own code: XRB_IN_USE, where mode 1 gets
    // XRB_HELD.
    EXPECT_EQ(XRB_SetAccessMode(s, 2), XRB_IN_USE);
    holder.Kill();
    // The polled call has an effect: the try that succeeds leaves the session in mode 1, and its
    // result is the one read next.
    EXPECT_TRUE(Eventually([&] { return XRB_SetAccessMode(s, 1) == XRB_OK; }));
    EXPECT_EQ(XRB_GetLastResultNum(s), XRB_OK);
}

TEST_P(EngineTest, AccessModeOneKeepsOthersFromHoldingTheDatabase) {
    const XRB_SESSION s = Session();
    const XRB_SESSION other = Session();
    ASSERT_EQ(XRB_SetAccessMode(s, 1), XRB_OK);
    {
        Helper refused({"hold", dir.db()});
        // rfind from position 0 matches only at the start of the line, so this is a prefix test.
        EXPECT_EQ(refused.firstLine().rfind("error:", 0), 0u) << refused.firstLine();
        EXPECT_EQ(refused.Wait(), 3);
    }
    // The hold is refused inside this process too, by an exception instead of an exit status.
    EXPECT_THROW(qlmdb::DatabaseHold{dir.db()}, qlmdb::Error);
    EXPECT_EQ(XRB_SetAccessMode(other, 2), XRB_IN_USE);
    EXPECT_EQ(XRB_SetAccessMode(other, 1), XRB_OK);  // shared holds go together
    XRB_EndSession(s);
    // Both sessions have to end: this one took mode 1 as well, and its shared hold alone would
    // make the DatabaseHold below throw.
    XRB_EndSession(other);
    qlmdb::DatabaseHold hold(dir.db());  // the sessions' holds went with them
    const XRB_SESSION third = Session();
    EXPECT_EQ(XRB_SetAccessMode(third, 1), XRB_HELD);
}

TEST_P(EngineTest, ARecordLockedByAnotherProcessReadsBusyUntilItDies) {
    for (int32_t id = 1; id <= 3; ++id) {
        Add(Patient(id, "P"), 19);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    Helper locker({"lock", dir.db(), "20", "2"});
    ASSERT_EQ(locker.firstLine(), "ready");
    Record buffer(19);
    const int32_t two = 2;
    const int32_t three = 3;
    // The lock is on one record, not the table: id 2 is busy while id 3, asked for next, still
    // reads.
    EXPECT_EQ(XRB_FindRec(f, 20, &two, buffer.data()), XRB_BUSY);
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_BUSY);
    EXPECT_EQ(XRB_FindRec(f, 20, &three, buffer.data()), XRB_OK);
    // The set starts on id 1, which is free, so the locked id 2 is what its first step meets.
    const XRB_SET set = XRB_StartSet(f, 20, 0, nullptr, buffer.data(), 0);
    ASSERT_NE(set, 0u);
    EXPECT_EQ(XRB_NextRecInSet(set, buffer.data()), 0);
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_BUSY);
    EXPECT_EQ(XRB_NextRecInSet(set, buffer.data()), 0);  // still busy, still in place
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_BUSY);
    // A second lock on a record already locked elsewhere throws; it does not wait for the first to
    // go.
    EXPECT_THROW(qlmdb::RecordLock(dir.db(), 20,
                                   qlmdb::RecordBytes(reinterpret_cast<const std::byte*>(&two), 4)),
                 qlmdb::Error);
    locker.Kill();
    // Refused steps leave the set before id 2, so the first step that succeeds delivers 2 and not
    // 3.
    ASSERT_TRUE(Eventually([&] { return XRB_NextRecInSet(set, buffer.data()) == 1; }));
    EXPECT_EQ(buffer.GetInt("patientId"), 2);
    EXPECT_EQ(XRB_FindRec(f, 20, &two, buffer.data()), XRB_OK);
}

TEST_F(LmdbEngineTest, ARecordLockedAfterTheStepBeforeItReadsBusyWhenItsTurnComes) {
    // A walk's step reads the next record ahead: a lock taken on it meanwhile still stops the
    // set there.
    for (int32_t id = 1; id <= 4; ++id) {
        Add(Patient(id, "P"), 19);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    Record buffer(19);
    const XRB_SET set = XRB_StartSet(f, 20, 0, nullptr, buffer.data(), 0);
    ASSERT_NE(set, 0u);
    ASSERT_EQ(XRB_NextRecInSet(set, buffer.data()), 1);
    ASSERT_EQ(buffer.GetInt("patientId"), 2);
    Helper locker({"lock", dir.db(), "20", "3"});
    ASSERT_EQ(locker.firstLine(), "ready");
    EXPECT_EQ(XRB_NextRecInSet(set, buffer.data()), 0);
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_BUSY);
    // A refused step leaves the caller's buffer as it was, still showing the record of the last
    // good step.
    EXPECT_EQ(buffer.GetInt("patientId"), 2);
    locker.Kill();
    ASSERT_TRUE(Eventually([&] { return XRB_NextRecInSet(set, buffer.data()) == 1; }));
    // The polled step has already delivered id 3, so the list starts from the buffer; the loop
    // then adds 4.
    Values rest{buffer.GetInt("patientId")};
    while (XRB_NextRecInSet(set, buffer.data()) != 0) {
        rest.push_back(buffer.GetInt("patientId"));
    }
    EXPECT_EQ(rest, (Values{3, 4}));
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_NO_RECORD);
}

TEST_F(LmdbEngineTest, ALockOfAnotherProcessCostsASystemCallOnlyToReadsOfItsOwnTable) {
    for (int32_t id = 1; id <= 50; ++id) {
        Add(Patient(id, "P"), 19);
        Add(LogEntry(id, 8, 8), 52);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE patients = Open(s, 19);
    const XRB_FILE log = Open(s, 52);
    // The lock is on entry 7 of table 52, named by key 53, while the reads counted below are of
    // table 19.
    Helper locker({"lock", dir.db(), "53", "7"});
    ASSERT_EQ(locker.firstLine(), "ready");
    Record patient(19);
    const uint64_t before = qlmdb::SpeedPaths().lockChecksAsked;
    for (int32_t id = 1; id <= 50; ++id) {
        ASSERT_EQ(XRB_FindRec(patients, 20, &id, patient.data()), XRB_OK);
    }
    const XRB_SET set = XRB_StartSet(patients, 20, 0, nullptr, patient.data(), 0);
    // Starting the set delivered the first patient, so the count begins at 1 and 49 steps bring it
    // to 50.
    int walked = set != 0 ? 1 : 0;
    while (XRB_NextRecInSet(set, patient.data()) == 1) {
        ++walked;
    }
    XRB_EndSet(set);
    EXPECT_EQ(walked, 50);
    // Fifty finds and a full walk have left the counter where it was, though a lock exists in the
    // folder.
    EXPECT_EQ(qlmdb::SpeedPaths().lockChecksAsked, before);
    // The locked record's own reads ask, and find it busy.
    Record entry(52);
    const int32_t seven = 7;
    EXPECT_EQ(XRB_FindRec(log, 53, &seven, entry.data()), XRB_BUSY);
    EXPECT_GT(qlmdb::SpeedPaths().lockChecksAsked, before);
}

TEST_P(EngineTest, ARecordLockOfThisProcessEndsWithItsObject) {
    Add(LogEntry(4, 1, 1), 52);
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    Record buffer(52);
    const int32_t key[2] = {1, 4};  // by entry date + id: the lock is the record's, any key
    const int32_t id = 4;
    {
        // Locked by its key 60 value, the record is then met through keys 53 and 59, and is busy
        // through both.
        qlmdb::RecordLock lock(dir.db(), 60,
                               qlmdb::RecordBytes(reinterpret_cast<const std::byte*>(key), 8));
        EXPECT_EQ(XRB_FindRec(f, 53, &id, buffer.data()), XRB_BUSY);
        // A set reads its first record on starting, so a locked one gives no set at all: 0, with
        // the reason in the error number.
        EXPECT_EQ(XRB_StartSet(f, 59, 0, &key[0], buffer.data(), 4), 0u);
        EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_BUSY);
    }
    EXPECT_EQ(XRB_FindRec(f, 53, &id, buffer.data()), XRB_OK);
    const int32_t none = 5;
    // Only a record that exists can be locked: entry 5 was never added, so the constructor throws.
    EXPECT_THROW(
        qlmdb::RecordLock(dir.db(), 53,
                          qlmdb::RecordBytes(reinterpret_cast<const std::byte*>(&none), 4)),
        qlmdb::Error);
}

TEST_P(EngineTest, ASetRunsOnWhileAnotherProcessAddsRecords) {
    for (int32_t id = 1; id <= 100; ++id) {
        Add(LogEntry(id, 8, 8), 52);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    Record buffer(52);
    const int32_t day = 8;
    // Only the first 4 bytes of the 8-byte key are given, the date, so the walk runs through that
    // day's entries by id.
    const XRB_SET set = XRB_StartSet(f, 60, 0, &day, buffer.data(), 4);
    ASSERT_NE(set, 0u);
    Values seen{buffer.GetInt("entryId")};
    // The first record and 49 steps make 50 of 100, so the writer adds its entries while the set
    // stands midway.
    for (int i = 0; i < 49; ++i) {
        ASSERT_EQ(XRB_NextRecInSet(set, buffer.data()), 1);
        seen.push_back(buffer.GetInt("entryId"));
    }
    // Ten entries from id 500 on day 8: they sort behind the set's position, so the walk has yet
    // to reach them.
    Helper writerProcess({"write", dir.db(), "500", "10", "8"});
    ASSERT_EQ(writerProcess.firstLine(), "done");
    while (XRB_NextRecInSet(set, buffer.data()) != 0) {
        seen.push_back(buffer.GetInt("entryId"));
    }
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_NO_RECORD);
    Values expected;
    for (int32_t id = 1; id <= 100; ++id) {
        expected.push_back(id);
    }
    for (int32_t id = 500; id < 510; ++id) {
        expected.push_back(id);
    }
    EXPECT_EQ(seen, expected);
}

// The word of the folder's commits file, which counts the writers inside a commit and the
// commits that ended.
class CommitWord {
  public:
    // Without O_CREAT the file must exist already; if the open fails, the checks in Get and Set
    // report it.
    explicit CommitWord(const std::filesystem::path& db)
        : fd_(::open((db / "commits.lck").c_str(), O_RDWR | O_CLOEXEC)) {}
    ~CommitWord() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    CommitWord(const CommitWord&) = delete;
    CommitWord& operator=(const CommitWord&) = delete;
    // pread and pwrite take their offset, so calls share no file position and can be repeated in
    // either order.
    uint64_t Get() const {
        uint64_t word = 0;
        EXPECT_EQ(::pread(fd_, &word, sizeof word, 0), static_cast<ssize_t>(sizeof word));
        return word;
    }
    void Set(uint64_t word) const {
        EXPECT_EQ(::pwrite(fd_, &word, sizeof word, 0), static_cast<ssize_t>(sizeof word));
    }

  private:
    int fd_;
};

TEST_F(LmdbEngineTest, ACommitWhoseWriterDiedBeforeSayingItEndedIsStillRead) {
    Add(LogEntry(1, 8, 8), 52);
    const CommitWord word(dir.db());
    const uint64_t settled = word.Get();
    word.Set(settled + 1);  // a writer inside its commit
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    Record buffer(52);
    const int32_t first = 1;
    // This find makes the reader see the word at settled + 1 before the new commit lands.
    ASSERT_EQ(XRB_FindRec(f, 53, &first, buffer.data()), XRB_OK);

    // That writer's commit lands, and it dies before its word says the commit ended.
    Helper writerProcess({"write", dir.db(), "500", "1", "8"});
    ASSERT_EQ(writerProcess.firstLine(), "done");
    // The helper's commit uses the word too, so it is put back to the value the reader saw at its
    // last find. The word now looks unchanged although the data is not: a reader that took an
    // equal word as proof of no new commit would miss entry 500.
    word.Set(settled + 1);

    const int32_t written = 500;
    EXPECT_EQ(XRB_FindRec(f, 53, &written, buffer.data()), XRB_OK);
    EXPECT_EQ(buffer.GetInt("entryId"), 500);
    Add(LogEntry(501, 8, 8), 52);  // and writers after it are read as ever
    const int32_t next = 501;
    EXPECT_EQ(XRB_FindRec(f, 53, &next, buffer.data()), XRB_OK);
}

TEST_P(EngineTest, FaultRulesComeFromTheEnvironmentOfAProcess) {
    Add(Patient(1, "P"), 19);
    // The rule lets the first FindRec through (skip=1) and fails the next two with 160 (times=2);
    // the fourth is normal again, which gives 0 160 160 0. It is set for the helper, whose own
    // reads show it.
    Helper reader({"faults", dir.db()}, {"QLMDB_FAULTS=FindRec:skip=1:status=160:times=2"});
    EXPECT_EQ(reader.firstLine(), "0 160 160 0");
    EXPECT_EQ(reader.Wait(), 0);
}

}  // namespace

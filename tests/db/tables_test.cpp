// Opening and closing tables, the messages of failed opens and closes, and the exclusive-use
// probe, against a real engine (fault injection only for answers it cannot give by itself).
#include <gtest/gtest.h>

#include "db/keyed_reads.h"
#include "db/sessions.h"
#include "db/tables.h"
#include "db_fixture.h"
#include "qlmdb/faults.h"
#include "qlmdb/holds.h"
#include "tests/support/record_builder.h"

namespace {

using daybrook::testing::RecordBuilder;
using daybrook::testing::db::DbLayerTest;
using daybrook::testing::db::kDay;
using daybrook::testing::db::Numbered;
using qlmdb::faults::Call;
using qlmdb::faults::CallCount;

class TablesTest : public DbLayerTest {
  protected:
    // Reads patient 5 through the layer; true when it was read.
    bool ReadsPatient() {
        RecordBuilder record("Patient");
        const int32_t id = 5;
        // The record's own id is compared as well as the result, so a call that answers 0 without
        // filling the record does not pass for a read.
        return DbFindRecord(kPatientIdKey, &id, record.data()) == 0 &&
               record.GetInt("patientId") == 5;
    }
};

// The slot is checked from both sides: by its value, and by a real read that works while the
// handle is there and fails with error 26 once the close has zeroed it. That failed read shows no
// box.
TEST_F(TablesTest, OpensIntoTheTablesSlotAndClosesIt) {
    StartLayer();
    EXPECT_EQ(OpenTable(PatientTable), 1);
    EXPECT_NE(dbLayer.fileHandles[PatientTable.fileNo], 0u);
    EXPECT_TRUE(ReadsPatient());
    CountFromHere();
    EXPECT_EQ(CloseTable(PatientTable), 1);
    EXPECT_EQ(CallCount(Call::CloseFile), 1u);
    EXPECT_EQ(dbLayer.fileHandles[PatientTable.fileNo], 0u);
    EXPECT_EQ(dbLayer.status.lastResult, 0);
    EXPECT_FALSE(ReadsPatient());
    EXPECT_EQ(dbLayer.status.lastError, 26);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(TablesTest, SharedAndExclusiveOpensFollowBitZeroOfTheFlags) {
    StartLayer();
    CountFromHere();
    ASSERT_EQ(DbOpenTable(ProcLogTable), 0);
    // A copy of the patient descriptor with other flags: 4 is binary 100, so bit zero is clear and
    // the open is exclusive. The file number is unchanged, so the handle still lands in the
    // patient table's slot.
    const TableDesc exclusivePatients{PatientTable.fileNo, PatientTable.firstKeyNo, 4};
    ASSERT_EQ(DbOpenTable(exclusivePatients), 0);
    EXPECT_EQ(CallCount(Call::OpenFile), 1u);
    EXPECT_EQ(CallCount(Call::OpenFileExclusive), 1u);
    EXPECT_NE(dbLayer.fileHandles[PatientTable.fileNo], 0u);
}

// An empty slot counts as closed already. The two layers answer success differently: DbCloseTable
// returns 0 for no error, CloseTable returns 1 for carry on.
TEST_F(TablesTest, ClosingATableNeverOpenedCallsNoEngineAndShowsNothing) {
    StartLayer();
    dbLayer.status = DbStatus{7, 7, 7};
    CountFromHere();
    EXPECT_EQ(DbCloseTable(AccountTable), 0);
    EXPECT_EQ(dbLayer.status.lastResult, 0);
    EXPECT_EQ(dbLayer.status.lastError, 0);
    EXPECT_EQ(dbLayer.status.lastFile, 0);
    EXPECT_EQ(CloseTable(AccountTable), 1);
    EXPECT_EQ(CallCount(Call::CloseFile), 0u);
    EXPECT_EQ(CallCount(Call::EndSet), 0u);
    EXPECT_TRUE(Shown().empty());
}

// StartLayer is left out on purpose, so the session is 0. Opening and closing then answer 12 by
// themselves, while DbEndTableSet answers 0. A box appears only for OpenTable, since the Db
// functions report through the status.
TEST_F(TablesTest, WithoutASessionNothingReachesTheEngine) {
    CountFromHere();
    EXPECT_EQ(DbOpenTable(PatientTable), 12);
    EXPECT_EQ(DbCloseTable(PatientTable), 12);
    EXPECT_EQ(DbEndTableSet(kPatientIdKey), 0);
    EXPECT_EQ(dbLayer.status.lastError, 12);
    EXPECT_EQ(dbLayer.status.lastFile, 0);
    EXPECT_EQ(OpenTable(DefinitionTable), 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{Numbered(3073, 12, 0)});
    for (Call call : {Call::OpenFile, Call::CloseFile, Call::EndSet, Call::SetAccessMode}) {
        EXPECT_EQ(CallCount(call), 0u);
    }
}

TEST_F(TablesTest, OpenFailuresShowTheTablesMessagesAndSayWhetherToCarryOn) {
    struct Case {
        int16_t error;
        int16_t result;
        std::vector<std::string> shown;  // the table's engine number is 52, its file too
    };
    // A result of 1 lets the caller carry on, 0 does not. Error 46 gives one box; 14 and 15 give
    // the numbered error and then a second box, yet still 1; a storage error gives the numbered
    // error alone and 0.
    const Case cases[] = {
        {46, 1, {Numbered(9048, 52, 0)}},
        {14, 1, {Numbered(3076, 14, 52), Numbered(9049, 52, 0)}},
        {15, 1, {Numbered(3076, 15, 52), Numbered(9049, 52, 0)}},
        {XRB_STORAGE, 0, {Numbered(3076, XRB_STORAGE, 52)}},
    };
    StartLayer();
    for (const Case& c : cases) {
        presenter_.Clear();
        CountFromHere();
        qlmdb::faults::Inject(Call::OpenFile, c.error);
        EXPECT_EQ(OpenTable(ProcLogTable), c.result) << c.error;
        EXPECT_EQ(Shown(), c.shown) << c.error;
        // One call for each case shows that none of these errors is retried.
        EXPECT_EQ(CallCount(Call::OpenFile), 1u);
    }
}

// "Open already" is taken as done, so the handle held must survive it, whether the engine
// answers with that handle or with none; otherwise every read of the table would fail.
TEST_F(TablesTest, OpeningAnOpenTableAgainKeepsItsHandle) {
    StartLayer();
    ASSERT_EQ(OpenTable(PatientTable), 1);
    const XRB_FILE handle = dbLayer.fileHandles[PatientTable.fileNo];
    // Here the engine itself refuses the second open with 46; the injected answer below covers the
    // same error with no handle supplied.
    EXPECT_EQ(OpenTable(PatientTable), 1);
    EXPECT_EQ(dbLayer.status.lastError, 46);
    qlmdb::faults::Inject(Call::OpenFile, 46);  // the same answer without a handle
    EXPECT_EQ(OpenTable(PatientTable), 1);
    EXPECT_EQ(dbLayer.status.lastError, 46);
    EXPECT_EQ(Shown(), std::vector<std::string>(2, Numbered(9048, 19, 0)));
    EXPECT_EQ(dbLayer.fileHandles[PatientTable.fileNo], handle);
    EXPECT_TRUE(ReadsPatient());
    // Three opens still need a single close, because they share one handle.
    CountFromHere();
    CloseTable(PatientTable);
    EXPECT_EQ(CallCount(Call::CloseFile), 1u);
    EXPECT_EQ(dbLayer.status.lastResult, 0);
}

// The slot is zeroed even though the engine refused, so a later close would find nothing to do.
// The failure is shown in a box but does not change the result of 1.
TEST_F(TablesTest, AFailedCloseIsReportedAndStillClearsTheSlot) {
    StartLayer();
    ASSERT_EQ(OpenTable(ProcLogTable), 1);
    qlmdb::faults::Inject(Call::CloseFile, XRB_STORAGE);
    EXPECT_EQ(CloseTable(ProcLogTable), 1);
    EXPECT_EQ(dbLayer.fileHandles[ProcLogTable.fileNo], 0u);
    EXPECT_EQ(Shown(), std::vector<std::string>{Numbered(3100, XRB_STORAGE, 52)});
}

TEST_F(TablesTest, ClosingATableEndsItsRecordedSetFirst) {
    StartLayer();
    ASSERT_EQ(OpenTable(ProcLogTable), 1);
    RecordBuilder record("ProcLog");
    ASSERT_EQ(DbStartSet(kProcLogProcDateKey, &kDay, record.data(), 4), 0);
    // The handle is copied now because closing the table zeroes the slot, and the last check needs
    // it to ask the engine about the set.
    const XRB_SET set = dbLayer.setHandles[ProcLogTable.fileNo];
    ASSERT_NE(set, 0u);
    CountFromHere();
    EXPECT_EQ(DbCloseTable(ProcLogTable), 0);
    EXPECT_EQ(CallCount(Call::EndSet), 1u);
    EXPECT_EQ(CallCount(Call::CloseFile), 1u);
    EXPECT_EQ(dbLayer.setHandles[ProcLogTable.fileNo], 0u);
    // The set was the recorded one, and it is gone.
    EXPECT_NE(XRB_EndSet(set), 0);
}

// The first three calls have nothing to end and must answer 0 without an engine call. The set is
// then started on the entry date key and ended through 53, because sets are recorded by table and
// not by key.
TEST_F(TablesTest, EndTableSetEndsOnlyARecordedSetOfAnOpenTable) {
    StartLayer();
    CountFromHere();
    EXPECT_EQ(DbEndTableSet(kProcLogProcDateKey), 0);  // table not open
    EXPECT_EQ(DbEndTableSet(62), 0);                   // no table
    ASSERT_EQ(OpenTable(ProcLogTable), 1);
    EXPECT_EQ(DbEndTableSet(kProcLogProcDateKey), 0);  // no set
    EXPECT_EQ(CallCount(Call::EndSet), 0u);
    RecordBuilder record("ProcLog");
    ASSERT_EQ(DbStartSet(kProcLogEntryDateKey, &kDay, record.data(), 4), 0);
    EXPECT_EQ(DbEndTableSet(53), 0);  // any key of the table finds its set
    EXPECT_EQ(CallCount(Call::EndSet), 1u);
    EXPECT_EQ(dbLayer.setHandles[ProcLogTable.fileNo], 0u);
}

// The probe is a descriptor that opens no file: DbOpenTable turns it into a change of access mode.
// All slots are scanned, since a handle written to any of them would later be taken for an open
// table.
TEST_F(TablesTest, TheProbeSetsTheAccessModeAndNeverWritesASlot) {
    StartLayer();
    CountFromHere();
    EXPECT_EQ(DbOpenTable(LockProbeTable), 0);
    EXPECT_EQ(CallCount(Call::SetAccessMode), 1u);
    EXPECT_EQ(CallCount(Call::OpenFile) + CallCount(Call::OpenFileExclusive), 0u);
    for (XRB_FILE slot : dbLayer.fileHandles) {
        EXPECT_EQ(slot, 0u);
    }
    EXPECT_EQ(CloseTable(LockProbeTable), 1);
    EXPECT_EQ(CallCount(Call::CloseFile) + CallCount(Call::EndSet), 0u);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(TablesTest, TheProbeFailsWhileAnotherModuleHoldsTheDatabase) {
    StartLayer();
    // The hold is taken after the layer has started, and lasts until the end of the test's scope.
    // It makes the probe fail for real, with no injected answer.
    qlmdb::DatabaseHold hold(DataFolder());
    EXPECT_NE(DbOpenTable(LockProbeTable), 0);
    EXPECT_NE(dbLayer.status.lastError, 0);
    for (XRB_FILE slot : dbLayer.fileHandles) {
        EXPECT_EQ(slot, 0u);
    }
    EXPECT_TRUE(Shown().empty());
}

}  // namespace

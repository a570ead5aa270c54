// The layer tests' fixture: database, presenter, layer state and engine counters per test.
#include "db_fixture.h"

#include "db/sessions.h"
#include "db/table_desc.h"
#include "qlmdb/faults.h"
#include "qlmdb/writer.h"
#include "tests/support/record_builder.h"

namespace daybrook::testing::db {

namespace {

std::string OwnerName(HWND owner) {
    if (owner == kActiveWindow) {
        return "active";
    }
    if (owner == kOwnerWindow) {
        return "owner";
    }
    return owner == nullptr ? "desktop" : "other";
}

const char* SourceName(corvane::MessageSource source) {
    switch (source) {
        case corvane::MessageSource::Box:
            return "Box";
        case corvane::MessageSource::Numbered:
            return "Numbered";
        case corvane::MessageSource::LockRetry:
            return "LockRetry";
        case corvane::MessageSource::LockMessage:
            return "LockMessage";
        case corvane::MessageSource::DbFind:
            return "DbFind";
    }
    // Reached for a source that has no case above, so an unknown box still gives a readable line.
    return "?";
}

RecordBuilder PatientRecord(int32_t patientId) {
    RecordBuilder record("Patient");
    record.Set("patientId", patientId);
    return record;
}

RecordBuilder ProcLogRecord(int32_t entryId, DateNum procDate, DateNum entryDate) {
    RecordBuilder record("ProcLog");
    record.Set("entryId", entryId).Set("procDate", procDate).Set("entryDate", entryDate);
    return record;
}

}  // namespace

void DbLayerTest::SetUp() {
    // Fault rules and the layer state are global. A rule left by an earlier test could otherwise
    // strike while this database is being built.
    qlmdb::faults::Reset();
    dbLayer = DbLayer{};
    presenter_.SetActiveWindow(kActiveWindow);
    qlmdb::CreateDatabase(DataFolder());
    qlmdb::Writer writer(DataFolder());
    qlmdb::Transaction transaction = writer.Begin();
    for (int32_t id : kPatientIds) {
        transaction.Add(PatientTable.firstKeyNo, PatientRecord(id).Bytes());
    }
    // Entries of the day out of key order, and neighbours on the days around it.
    transaction.Add(ProcLogTable.firstKeyNo, ProcLogRecord(4, kDay, kDay + 9).Bytes());
    // Entries 1, 3 and 4 share procDate kDay, while 2 and 5 lie one day before and after. By
    // entryDate the day would hold 1, 2 and 5, so a read that used the wrong date key gives a
    // different list.
    transaction.Add(ProcLogTable.firstKeyNo, ProcLogRecord(1, kDay, kDay).Bytes());
    transaction.Add(ProcLogTable.firstKeyNo, ProcLogRecord(2, kDay - 1, kDay).Bytes());
    transaction.Add(ProcLogTable.firstKeyNo, ProcLogRecord(3, kDay, kDay + 1).Bytes());
    transaction.Add(ProcLogTable.firstKeyNo, ProcLogRecord(5, kDay + 1, kDay).Bytes());
    transaction.Commit();
}

void DbLayerTest::TearDown() {
    // The rules go first, so that an injected failure cannot disturb the end of the session below.
    // Session 0 means that none was started.
    qlmdb::faults::Reset();
    if (dbLayer.session != 0) {
        DbEndSession();
    }
    dbLayer = DbLayer{};
}

std::string DbLayerTest::DataFolder() const {
    return home_.path() + "/data";
}

void DbLayerTest::WriteRetrySettings(int64_t retry, int64_t pause) const {
    home_.WriteProfile("[QLCTREEM]\nRETRY=" + std::to_string(retry) +
                       "\nPAUSE=" + std::to_string(pause) + "\n");
}

void DbLayerTest::StartLayer() {
    // A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_EQ(InitDatabase(), 1);
    ASSERT_NE(dbLayer.session, 0);
}

void DbLayerTest::CountFromHere() {
    // Reset also drops the fault rules, so a test has to inject its faults after this call, not
    // before.
    qlmdb::faults::Reset();
    qlmdb::faults::StartCounting();
}

std::vector<std::string> DbLayerTest::Shown() const {
    // The qualifier is needed: inside the class, plain Shown would find this member, which takes
    // no argument.
    return db::Shown(presenter_);
}

std::vector<std::string> Shown(const RecordingPresenter& presenter) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < presenter.messages().size(); ++i) {
        const corvane::Message& m = presenter.messages()[i];
        // A line reads, for example, "Numbered 3066 kind=6 (12,7) style=0 active". Messages and
        // owners are matched by index.
        lines.push_back(std::string(SourceName(m.source)) + " " + std::to_string(m.number) +
                        " kind=" + std::to_string(m.kind) + " (" + std::to_string(m.value1) + "," +
                        std::to_string(m.value2) + ") style=" + std::to_string(m.style) + " " +
                        OwnerName(presenter.owners()[i]));
    }
    return lines;
}

std::string Numbered(int number, long value1, long value2, unsigned style, const char* owner) {
    // Must follow the layout built in Shown character for character, because tests compare whole
    // lines. The kind is fixed at 6 for numbered messages.
    return "Numbered " + std::to_string(number) + " kind=6 (" + std::to_string(value1) + "," +
           std::to_string(value2) + ") style=" + std::to_string(style) + " " + owner;
}

}  // namespace daybrook::testing::db

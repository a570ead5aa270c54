// The writer: keys built from records, unique keys refused twice, replace and delete keeping
// every index right, and loads that are all or nothing.
#include "engine_fixture.h"

namespace {

using daybrook::testing::engine::EngineTest;
using daybrook::testing::engine::KindOf;
using daybrook::testing::engine::LogEntry;
using daybrook::testing::engine::Patient;
using daybrook::testing::engine::Record;
using qlmdb::ErrorKind;

using Values = std::vector<int64_t>;

// The result points at v itself, in the machine's byte order, so v has to outlive its use.
qlmdb::RecordBytes Int32Key(const int32_t& v) {
    return {reinterpret_cast<const std::byte*>(&v), 4};
}

TEST_P(EngineTest, ADuplicateUniqueKeyIsRefusedAndLeavesNoTrace) {
    Add(LogEntry(1, 10, 10), 52);
    // entryId 1 again, on other dates: key 53 refuses it, and keys 59/60 must not keep it.
    EXPECT_EQ(KindOf([&] { Add(LogEntry(1, 20, 20), 52); }), ErrorKind::DuplicateKey);
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    const int32_t day = 20;
    // Four bytes are only the first part of key 60, the date, so the walk would meet an entry with
    // any entryId on day 20.
    EXPECT_TRUE(Walk(s, f, 60, &day, 4, "entryId", 52).empty());
    EXPECT_TRUE(Walk(s, f, 59, &day, 4, "entryId", 52).empty());
    EXPECT_EQ(writer->Count(52), 1u);
    Record code(1);
    code.Set("codeId", 1).Set("codeText", "D0120");
    Add(code, 1);
    code.Set("codeId", 2);
    Add(code, 1);  // key 3 allows duplicates
    EXPECT_EQ(writer->Count(1), 2u);
}

TEST_P(EngineTest, ARefusedRecordInATransactionLeavesTheOthers) {
    qlmdb::Transaction t = writer->Begin();
    t.Add(19, Patient(1, "A").Bytes());
    EXPECT_EQ(KindOf([&] { t.Add(19, Patient(1, "B").Bytes()); }), ErrorKind::DuplicateKey);
    t.Add(19, Patient(2, "C").Bytes());
    // Count reads what is committed, so it does not see the two patients the open transaction
    // already holds.
    EXPECT_EQ(writer->Count(19), 0u);  // nothing before the commit
    t.Commit();
    EXPECT_EQ(writer->Count(19), 2u);
    {
        // This transaction goes out of scope without Commit, which must drop patient 3.
        qlmdb::Transaction dropped = writer->Begin();
        dropped.Add(19, Patient(3, "D").Bytes());
    }
    EXPECT_EQ(writer->Count(19), 2u);
}

TEST_P(EngineTest, BulkLoadIsAllOrNothing) {
    const qlmdb::Table& table = *qlmdb::TableByNumber(52);
    std::vector<std::byte> records;
    // The range's begin and end come from two separate calls of Bytes(), so both must refer to the
    // same storage inside r.
    auto append = [&](const Record& r) {
        records.insert(records.end(), r.Bytes().begin(), r.Bytes().end());
    };
    // The ids ascend but the dates cycle, so the records are not in date order when loaded. The
    // sorted walk at the end therefore shows the order of the index, not that of loading.
    for (int32_t id = 0; id < 100; ++id) {
        append(LogEntry(id, id % 7, id % 5));
    }
    std::vector<std::byte> broken = records;
    std::copy_n(records.begin() + 3 * table.recordLength, table.recordLength,
                broken.begin() + 57 * table.recordLength);  // record 57 repeats record 3
    try {
        writer->BulkLoad(52, broken);
        ADD_FAILURE() << "loaded";
    } catch (const qlmdb::Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::DuplicateKey);
        // Records are counted from 0, and the message names the later of the two equal ones, not
        // record 3.
        EXPECT_NE(std::string(e.what()).find("record 57"), std::string::npos) << e.what();
    }
    EXPECT_EQ(writer->Count(52), 0u);
    // The first 200 bytes end inside a record, so this load is refused for its length.
    EXPECT_EQ(KindOf([&] { writer->BulkLoad(52, qlmdb::RecordBytes(records).first(200)); }),
              ErrorKind::BadRecord);
    // The same ids load now, which works only if the refused loads left no keys behind.
    writer->BulkLoad(52, records);
    EXPECT_EQ(writer->Count(52), 100u);
    Values byEntryDate;
    writer->ForEach(60, [&](qlmdb::RecordBytes r) {
        byEntryDate.push_back(Record::IntOf(table, r.data(), "entryDate"));
    });
    EXPECT_EQ(byEntryDate.size(), 100u);
    // Equal neighbours pass is_sorted, as they must: 100 records share only seven entry dates.
    EXPECT_TRUE(std::is_sorted(byEntryDate.begin(), byEntryDate.end()));
}

TEST_P(EngineTest, ReplaceAndDeleteKeepEveryIndexRight) {
    Add(LogEntry(1, 10, 10), 52);
    Add(LogEntry(2, 10, 10), 52);
    writer->Replace(52, LogEntry(1, 11, 12).Bytes());  // same entryId, new dates
    // No record has entryId 3, and Replace must refuse it rather than add it.
    EXPECT_EQ(KindOf([&] { writer->Replace(52, LogEntry(3, 11, 12).Bytes()); }),
              ErrorKind::NotFound);
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    int32_t day = 10;
    // Both records began on day 10. Only 2 is left there, so Replace took away the old index entry
    // of record 1 as well as adding the new one.
    EXPECT_EQ(Walk(s, f, 60, &day, 4, "entryId", 52), (Values{2}));
    day = 11;
    EXPECT_EQ(Walk(s, f, 60, &day, 4, "entryId", 52), (Values{1}));
    day = 12;
    EXPECT_EQ(Walk(s, f, 59, &day, 4, "entryId", 52), (Values{1}));

    // Delete through a secondary unique key: gone from all of them.
    const int32_t full[2] = {11, 1};
    // The whole of key 60 is the entry date followed by the entryId, 8 bytes: day 11, record 1.
    writer->Delete(60, qlmdb::RecordBytes(reinterpret_cast<const std::byte*>(full), 8));
    // The variable day still holds 12, the date under which key 59 listed record 1 above.
    EXPECT_TRUE(Walk(s, f, 59, &day, 4, "entryId", 52).empty());
    Record buffer(52);
    const int32_t one = 1;
    EXPECT_EQ(XRB_FindRec(f, 53, &one, buffer.data()), XRB_NO_RECORD);
    EXPECT_EQ(KindOf([&] { writer->Delete(53, Int32Key(one)); }), ErrorKind::NotFound);
    EXPECT_EQ(writer->Count(52), 1u);
}

TEST_P(EngineTest, WriterRefusesWhatTheDictionaryDoesNotKnow) {
    EXPECT_EQ(KindOf([&] { writer->Add(53, LogEntry(1, 1, 1).Bytes()); }),
              ErrorKind::UnknownTable);  // a key number is no table
    EXPECT_EQ(KindOf([&] { writer->Add(19, LogEntry(1, 1, 1).Bytes()); }), ErrorKind::BadRecord);
    // Key 3 takes 60 bytes, so the length is right and the refusal comes from the kind of key.
    EXPECT_EQ(KindOf([&] { writer->Delete(3, qlmdb::RecordBytes(Record(1).Bytes()).first(60)); }),
              ErrorKind::UnknownTable);  // a key with duplicates names no one record
    const int32_t one = 1;
    // Key 60 needs 8 bytes to name one record. Walk takes the first 4 alone, but Delete does not.
    EXPECT_EQ(KindOf([&] { writer->Delete(60, Int32Key(one)); }), ErrorKind::BadRecord);
    EXPECT_EQ(KindOf([&] { writer->ForEach(54, [](qlmdb::RecordBytes) {}); }),
              ErrorKind::UnknownTable);
    EXPECT_EQ(KindOf([&] { qlmdb::CreateDatabase(dir.db()); }), ErrorKind::Exists);
    EXPECT_EQ(KindOf([&] { qlmdb::Writer w(dir.path() / "none"); }), ErrorKind::NotADatabase);
}

}  // namespace

// The XRB calls around reading: making the database ready, sessions and their status, opening
// and closing tables, and reading one record by key.
#include <lmdb.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "qlmdb/convert.h"

namespace {

using daybrook::testing::engine::DatabaseFolder;
using daybrook::testing::engine::EngineTest;
using daybrook::testing::engine::FilledPatient;
using daybrook::testing::engine::KindOf;
using daybrook::testing::engine::LogEntry;
using daybrook::testing::engine::Patient;
using daybrook::testing::engine::Record;

// Writes an LMDB environment of another kind into `folder`: with a stamp of dictionary
// version `version`, or no stamp at all when version is 0.
void WriteOtherEnvironment(const std::filesystem::path& folder, uint32_t version) {
    // LMDB does not create the folder it opens, so the folder has to exist first.
    std::filesystem::create_directories(folder);
    MDB_env* env = nullptr;
    // A failed ASSERT returns from this helper only; the test that called it carries on.
    ASSERT_EQ(mdb_env_create(&env), 0);
    // LMDB allows no named databases by default, and the limit has to be set before the
    // environment is opened.
    mdb_env_set_maxdbs(env, 4);
    ASSERT_EQ(mdb_env_open(env, folder.c_str(), 0, 0644), 0);
    MDB_txn* txn = nullptr;
    ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
    MDB_dbi dbi;
    ASSERT_EQ(mdb_dbi_open(txn, version == 0 ? "other" : "meta", MDB_CREATE, &dbi), 0);
    if (version != 0) {
        std::string format = "daybrook practice database";
        // The key is the 6 letters without a terminating zero, and likewise the 10 of the
        // dictionary key below. The cast is needed because MDB_val holds a non-const pointer,
        // though mdb_put only reads through it here.
        MDB_val k{6, const_cast<char*>("format")};
        MDB_val v{format.size(), format.data()};
        ASSERT_EQ(mdb_put(txn, dbi, &k, &v, 0), 0);
        MDB_val vk{10, const_cast<char*>("dictionary")};
        // The version is stored as the four bytes of the integer in the machine's own order.
        MDB_val vv{sizeof version, &version};
        ASSERT_EQ(mdb_put(txn, dbi, &vk, &vv, 0), 0);
    }
    ASSERT_EQ(mdb_txn_commit(txn), 0);
    // LMDB must not have one environment open twice in a process, so it is closed here before
    // WriteLayoutOneFolder or the engine opens the same folder.
    mdb_env_close(env);
}

// A folder as the engine wrote them before the layout stamp: whole records in the primary
// index of each record's table (all of whose primary keys are one 32-bit integer).
void WriteLayoutOneFolder(const std::filesystem::path& folder, const std::vector<Record>& records) {
    WriteOtherEnvironment(folder, qlmdb::kDictionaryVersion);
    MDB_env* env = nullptr;
    ASSERT_EQ(mdb_env_create(&env), 0);
    // The limit must cover one database for each key of every table, or mdb_dbi_open fails with
    // MDB_DBS_FULL.
    mdb_env_set_maxdbs(env, 64);
    ASSERT_EQ(mdb_env_open(env, folder.c_str(), 0, 0644), 0);
    MDB_txn* txn = nullptr;
    ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
    // Indexes are made for every table, also for those that get no records, so the folder has its
    // full set.
    for (const qlmdb::Table& table : qlmdb::Tables()) {
        MDB_dbi dbi;  // every index, as the engine made them
        for (const qlmdb::Key& key : table.keys) {
            const std::string name = "key" + std::to_string(key.number);
            ASSERT_EQ(mdb_dbi_open(txn, name.c_str(), MDB_CREATE, &dbi), 0);
        }
    }
    for (const Record& r : records) {
        const qlmdb::Key& primary = qlmdb::PrimaryKey(r.table());
        // The key below is built from one integer field, so a primary key of more segments would
        // be written wrong.
        ASSERT_EQ(primary.segments.size(), 1u);
        // LMDB compares keys byte by byte from the first. Flipping the sign bit and writing the
        // high byte first makes that order the numeric one: -1 becomes 7f ff ff ff and sorts
        // before 0, which becomes 80 00 00 00; 7 becomes 80 00 00 07.
        const auto id = static_cast<uint32_t>(r.GetInt(primary.segments[0].field)) ^ 0x80000000u;
        const uint8_t key[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8),
                                uint8_t(id)};
        MDB_dbi dbi;
        // Without MDB_CREATE the open succeeds only for an index that the loop above has made.
        ASSERT_EQ(mdb_dbi_open(txn, ("key" + std::to_string(primary.number)).c_str(), 0, &dbi), 0);
        MDB_val k{sizeof key, const_cast<uint8_t*>(key)};
        MDB_val v{r.Bytes().size(), const_cast<std::byte*>(r.Bytes().data())};
        ASSERT_EQ(mdb_put(txn, dbi, &k, &v, 0), 0);
    }
    ASSERT_EQ(mdb_txn_commit(txn), 0);
    mdb_env_close(env);
}

// Each TEST_P of EngineTest runs once for each of the two backends. This covers the ones in other
// source files of the same test program too, so a second instantiation there would run them all
// again. The plain TEST cases are not affected.
INSTANTIATE_TEST_SUITE_P(Backends, EngineTest,
                         ::testing::Values(daybrook::testing::engine::Backend::Lmdb,
                                           daybrook::testing::engine::Backend::Server),
                         daybrook::testing::engine::BackendName);

TEST(InitDataBase, AnswersByWhatTheFolderHolds) {
    DatabaseFolder dir;
    const auto missing = dir.path() / "missing";
    const auto empty = dir.path() / "empty";
    const auto garbage = dir.path() / "garbage";
    const auto other = dir.path() / "other";
    const auto older = dir.path() / "older";
    const auto ready = dir.path() / "ready";
    // The missing folder is the one path that is never created, which sets it apart from the
    // folder that exists but holds nothing.
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(garbage);
    // The temporary stream closes at the end of the statement, so all the bytes are in the file
    // before the engine looks. LMDB keeps its data under this file name, and a run of x is not a
    // valid environment.
    std::ofstream(garbage / "data.mdb") << std::string(8192, 'x');
    WriteOtherEnvironment(other, 0);
    // This stamp has the right format text, so only the version can be at fault; 99 has to differ
    // from kDictionaryVersion for that.
    WriteOtherEnvironment(older, 99);
    qlmdb::CreateDatabase(ready);

    EXPECT_EQ(XRB_InitDataBase(missing.c_str()), XRB_INIT_NOT_FOUND);
    EXPECT_EQ(XRB_InitDataBase(empty.c_str()), XRB_INIT_NOT_FOUND);
    // An empty path and a null one get the same answer as a folder that does not exist.
    EXPECT_EQ(XRB_InitDataBase(""), XRB_INIT_NOT_FOUND);
    EXPECT_EQ(XRB_InitDataBase(nullptr), XRB_INIT_NOT_FOUND);
    EXPECT_EQ(XRB_InitDataBase(garbage.c_str()), XRB_INIT_FOREIGN);
    EXPECT_EQ(XRB_InitDataBase(other.c_str()), XRB_INIT_FOREIGN);
    EXPECT_EQ(XRB_InitDataBase(older.c_str()), XRB_INIT_VERSION);
    EXPECT_EQ(XRB_InitDataBase(ready.c_str()), XRB_INIT_READY);
    EXPECT_EQ(XRB_InitDataBase(ready.c_str()), XRB_INIT_READY);  // again: the same database
    // The writer reports by exception what XRB_InitDataBase reports by status.
    EXPECT_THROW(qlmdb::Writer{older}, qlmdb::Error);
}

TEST(InitDataBase, RefusesAFolderOfWholeRecordsAndSaysHowToConvertIt) {
    DatabaseFolder dir;
    const auto old = dir.path() / "old";
    // The dictionary version is the current one, so the refusal can only come from the layout.
    WriteOtherEnvironment(old, qlmdb::kDictionaryVersion);  // stamped as folders of layout 1 were
    // The text is compared whole, and both the XRB call and the writer must give it. It names the
    // old folder twice, so a change of wording in the engine has to be made here too.
    const std::string said = old.string() +
                             " holds a database of stored layout 1, and this engine reads layout "
                             "2: convert it into a new folder with 'daybrook-db convert " +
                             old.string() + " NEWDIR'";

    EXPECT_EQ(XRB_InitDataBase(old.c_str()), XRB_INIT_VERSION);
    std::string reason(512, '\0');
    XRB_GetLastReasonText(reason.data(), static_cast<int16_t>(reason.size()));
    // The string keeps its 512 characters whatever was written into it; c_str() makes the
    // comparison stop at the first zero. A message cut to fit the buffer would fail here.
    EXPECT_EQ(reason.c_str(), said);
    try {
        qlmdb::Writer writer{old};
        ADD_FAILURE() << "the writer took a folder of whole records";
    } catch (const qlmdb::Error& e) {
        EXPECT_EQ(e.kind(), qlmdb::ErrorKind::WrongVersion);
        EXPECT_EQ(e.what(), said);
    }
}

TEST(ConvertOldLayout, CopiesEveryRecordByteForByteIntoANewFolder) {
    DatabaseFolder dir;
    const auto old = dir.path() / "old";
    const auto converted = dir.path() / "converted";
    std::vector<Record> records = {FilledPatient(1, "Ash"), FilledPatient(2, "Birch"),
                                   LogEntry(7, 9000, 8990)};
    // A conversion that copied field by field would lose this byte.
    records[2].data()[150] = std::byte{0x5c};  // an unnamed byte of the log
    WriteLayoutOneFolder(old, records);

    EXPECT_EQ(qlmdb::ConvertOldLayout(old, converted), 3u);
    std::vector<std::vector<std::byte>> read;
    const qlmdb::Writer writer(converted);
    // Key 20 gives the two patients in id order, key 53 the log entry and key 60 the same entry
    // again: 2 + 1 + 1 = 4 records.
    for (const int16_t key : {20, 53, 60}) {  // and the log under another key than its own
        writer.ForEach(key, [&](qlmdb::RecordBytes r) { read.emplace_back(r.begin(), r.end()); });
    }
    ASSERT_EQ(read.size(), 4u);
    for (size_t i = 0; i < read.size(); ++i) {
        // The first three reads stand in the order of records; the fourth is the log entry again,
        // at index 2.
        const Record& written = records[i < 3 ? i : 2];
        EXPECT_TRUE(std::equal(read[i].begin(), read[i].end(), written.Bytes().begin(),
                               written.Bytes().end()))
            << i;
    }
    EXPECT_EQ(XRB_InitDataBase(old.c_str()), XRB_INIT_VERSION) << "the old folder was changed";
    EXPECT_EQ(XRB_InitDataBase(converted.c_str()), XRB_INIT_READY);
    struct Refused {
        std::filesystem::path from, to;
        qlmdb::ErrorKind kind;
    };
    // These rows need the conversion above to have run: it made the folder that the first row
    // finds in its way and the layout 2 source that the second row refuses.
    const Refused refusals[] = {
        {old, converted, qlmdb::ErrorKind::Exists},
        {converted, dir.path() / "again", qlmdb::ErrorKind::WrongVersion},
        {dir.path() / "none", dir.path() / "new", qlmdb::ErrorKind::NotADatabase}};
    for (const Refused& r : refusals) {
        SCOPED_TRACE(r.from.string() + " into " + r.to.string());
        EXPECT_EQ(KindOf([&] { qlmdb::ConvertOldLayout(r.from, r.to); }), r.kind);
    }
}

TEST_P(EngineTest, SessionsKeepTheirOwnStatusAndEndWhatTheyOpened) {
    Add(Patient(1, "Ash"), 19);
    const XRB_SESSION a = Session();
    const XRB_SESSION b = Session();
    ASSERT_NE(a, b);
    const XRB_FILE fa = Open(a, 19);
    const XRB_FILE fb = Open(b, 20);  // a key number opens its table
    // A patient record is 558 bytes, and XRB_FindRec is given no buffer size, so the caller has to
    // provide the full length.
    char record[558];
    int32_t missing = 2;
    int32_t present = 1;
    // The miss in a comes before the hit in b. If the sessions shared one status, a would read
    // XRB_OK below.
    EXPECT_EQ(XRB_FindRec(fa, 20, &missing, record), XRB_NO_RECORD);
    EXPECT_EQ(XRB_FindRec(fb, 20, &present, record), XRB_OK);
    EXPECT_EQ(XRB_GetLastResultNum(a), XRB_NO_RECORD);
    EXPECT_EQ(XRB_GetLastErrorNum(a), XRB_NO_RECORD);
    // The number is that of the table, 19, although the lookup went through key 20.
    EXPECT_EQ(XRB_GetLastFileNum(a), 19);
    EXPECT_EQ(XRB_GetLastResultNum(b), XRB_OK);

    EXPECT_EQ(XRB_EndSession(a), XRB_OK);
    EXPECT_EQ(XRB_FindRec(fa, 20, &present, record), XRB_NOT_OPEN);  // its file went with it
    EXPECT_EQ(XRB_EndSession(a), XRB_NO_SESSION);
    // An ended session has no status left to read, so the status calls themselves answer
    // XRB_NO_SESSION.
    EXPECT_EQ(XRB_GetLastResultNum(a), XRB_NO_SESSION);
    EXPECT_EQ(XRB_GetLastErrorNum(a), XRB_NO_SESSION);
    EXPECT_EQ(XRB_GetLastFileNum(a), 0);
    EXPECT_EQ(XRB_FindRec(fb, 20, &present, record), XRB_OK);  // the other session goes on
    EXPECT_EQ(XRB_SetAccessMode(a, 1), XRB_NO_SESSION);
    // XRB_OpenFile returns a handle, not a status, so 0 is its sign of failure.
    EXPECT_EQ(XRB_OpenFile(a, 19), 0u);
}

TEST_P(EngineTest, OpenAnswersByTableNumber) {
    const XRB_SESSION s = Session();
    struct Case {
        int16_t number;
        int16_t status;
        // The number expected from XRB_GetLastFileNum: the table's own where a key number was
        // given, as 28 gives 19 and 107 gives 106, and the number as asked where no table is
        // known, as -1 stays -1.
        int16_t file;
    };
    // One after another in one session: a second open of a table answers 46.
    const Case cases[] = {{19, XRB_OK, 19},
                          {28, XRB_OPEN_ALREADY, 19},
                          {107, XRB_OK, 106},
                          {106, XRB_OPEN_ALREADY, 106},
                          {16, XRB_UNKNOWN_TABLE, 16},
                          {0, XRB_UNKNOWN_TABLE, 0},
                          {304, XRB_UNKNOWN_TABLE, 304},
                          {-1, XRB_UNKNOWN_TABLE, -1}};
    XRB_FILE patients = 0;
    for (const Case& c : cases) {
        const XRB_FILE f = XRB_OpenFile(s, c.number);
        EXPECT_EQ(XRB_GetLastResultNum(s), c.status) << c.number;
        EXPECT_EQ(XRB_GetLastErrorNum(s), c.status) << c.number;
        EXPECT_EQ(XRB_GetLastFileNum(s), c.file) << c.number;
        // Only an unknown table gives the handle 0. A table that is open already gives a usable
        // handle along with its status, so a caller who tests the handle alone does not notice the
        // second open.
        EXPECT_EQ(f == 0, c.status == XRB_UNKNOWN_TABLE) << c.number;
        if (c.number == 19) {
            patients = f;
        }
        if (c.number == 28) {
            EXPECT_EQ(f, patients);  // still usable through the first handle
        }
    }
    const XRB_FILE exclusive = XRB_OpenFileExclusive(s, 52);
    EXPECT_NE(exclusive, 0u);
    EXPECT_EQ(XRB_GetLastResultNum(s), XRB_OK);

    // One close is enough, though the table was opened twice: the second open gave back the same
    // handle.
    EXPECT_EQ(XRB_CloseFile(patients), XRB_OK);
    EXPECT_EQ(XRB_GetLastFileNum(s), 19);
    EXPECT_EQ(XRB_CloseFile(patients), XRB_NOT_OPEN);
    // Closing the 0 of a failed open is answered like closing a stale handle.
    EXPECT_EQ(XRB_CloseFile(0), XRB_NOT_OPEN);
    const XRB_FILE again = XRB_OpenFile(s, 19);  // closed, so no 46
    EXPECT_EQ(XRB_GetLastResultNum(s), XRB_OK);
    EXPECT_NE(again, patients);  // a stale handle never names the new file
}

TEST_P(EngineTest, FindRecReadsTheRecordWhoseWholeKeyEquals) {
    Add(Patient(7, "Birch"), 19);
    Record def(44);
    def.Set("defType", 1).Set("defNumber", 2).Set("defText", "Cash");
    Add(def, 44);
    const XRB_SESSION s = Session();
    const XRB_FILE patients = Open(s, 19);
    const XRB_FILE defs = Open(s, 44);

    Record buffer(19);
    int32_t id = 7;
    ASSERT_EQ(XRB_FindRec(patients, 20, &id, buffer.data()), XRB_OK);
    // The comparison covers all 558 bytes of the record, not just the fields that were set.
    EXPECT_EQ(std::memcmp(buffer.data(), Patient(7, "Birch").data(), 558), 0);

    // A miss leaves the buffer as it was.
    std::vector<std::byte> untouched(558, std::byte{0x5a});
    id = 8;
    EXPECT_EQ(XRB_FindRec(patients, 20, &id, untouched.data()), XRB_NO_RECORD);
    EXPECT_EQ(untouched, std::vector<std::byte>(558, std::byte{0x5a}));

    Record defBuffer(44);
    // Key 45 is two fields of one byte each, defType and then defNumber. The second key agrees in
    // the first byte only, and that is not enough for a match.
    const uint8_t exact[2] = {1, 2};
    const uint8_t other[2] = {1, 3};
    EXPECT_EQ(XRB_FindRec(defs, 45, exact, defBuffer.data()), XRB_OK);
    EXPECT_EQ(defBuffer.GetText("defText"), "Cash");
    EXPECT_EQ(XRB_FindRec(defs, 45, other, defBuffer.data()), XRB_NO_RECORD);

    EXPECT_EQ(XRB_FindRec(patients, 53, &id, buffer.data()), XRB_BAD_KEY);  // another table's
    EXPECT_EQ(XRB_FindRec(patients, 21, &id, buffer.data()), XRB_BAD_KEY);  // not defined
    // The lookups with bad keys were made through the file handle, yet their error is read from
    // the session that opened it.
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_BAD_KEY);
    EXPECT_EQ(XRB_FindRec(0, 20, &id, buffer.data()), XRB_NOT_OPEN);
}

TEST_P(EngineTest, KeysWithDuplicatesFindTheirFirstRecord) {
    // The codes are added out of order both by id and by text, so the order found below cannot be
    // that of adding.
    const std::pair<int32_t, const char*> codes[] = {
        {5, "D1110"}, {3, "D1110"}, {9, "D1120"}, {1, "D2140"}, {4, "D11"}};
    for (auto [id, text] : codes) {
        Record code(1);
        code.Set("codeId", id).Set("codeText", text);
        Add(code, 1);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 1);
    // The initializer fills the rest of the 60 bytes with zeros, so the whole key is defined.
    char key[60] = "D1110";
    Record buffer(1);
    ASSERT_EQ(XRB_FindRec(f, 3, key, buffer.data()), XRB_OK);
    // Records 5 and 3 both hold D1110. The answer is 3, although 5 was added first: equal keys are
    // ordered by codeId.
    EXPECT_EQ(buffer.GetInt("codeId"), 3);
    // Only the first three bytes are compared. D11 itself comes first (4), then D1110 (3 and 5),
    // then D1120 (9); D2140 (1) lies outside.
    EXPECT_EQ(Walk(s, f, 3, "D11", 3, "codeId", 1), (std::vector<int64_t>{4, 3, 5, 9}));
    EXPECT_EQ(endStatus, XRB_NO_RECORD);
    std::strcpy(key, "D1");
    // D1 begins four of the codes but equals none of them.
    EXPECT_EQ(XRB_FindRec(f, 3, key, buffer.data()), XRB_NO_RECORD);  // the whole key must match
}

TEST_P(EngineTest, ReadsSeeWhatWasWrittenSinceTheLastCall) {
    Add(Patient(1, "Cedar"), 19);
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    Record buffer(19);
    int32_t id = 2;
    // This miss makes the session read before the write. A session that kept the view of its first
    // read would go on missing patient 2 below.
    EXPECT_EQ(XRB_FindRec(f, 20, &id, buffer.data()), XRB_NO_RECORD);
    Add(Patient(2, "Dogwood"), 19);
    ASSERT_EQ(XRB_FindRec(f, 20, &id, buffer.data()), XRB_OK);
    EXPECT_EQ(buffer.GetText("lastName"), "Dogwood");
    writer->Replace(19, Patient(2, "Elm").Bytes());
    // The key is the same as in the last hit, so a record remembered from that call would still
    // say Dogwood.
    ASSERT_EQ(XRB_FindRec(f, 20, &id, buffer.data()), XRB_OK);
    EXPECT_EQ(buffer.GetText("lastName"), "Elm");
    // The variable id still holds 2, and its four bytes are the whole of key 20.
    writer->Delete(20, qlmdb::RecordBytes(reinterpret_cast<const std::byte*>(&id), 4));
    EXPECT_EQ(XRB_FindRec(f, 20, &id, buffer.data()), XRB_NO_RECORD);
}

}  // namespace

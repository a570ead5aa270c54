// daybrook-db check over a sound database and over ones spoiled behind the engine's back; and
// the commands that read a database, given a damaged file: a message and a status, no signal.
#include <gtest/gtest.h>
#include <lmdb.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "tests/support/temp_suite_home.h"
#include "tool_process.h"

namespace daybrook::testing::tools {
namespace {

namespace fs = std::filesystem;

constexpr size_t kPageSize = 4096;

// Changes the database of `folder` through LMDB itself, as damage or another program would:
// `change` gets a write transaction and opens indexes by their names (key<N>).
void Spoil(const std::string& folder,
           const std::function<void(MDB_txn*, const std::function<MDB_dbi(int)>&)>& change) {
    MDB_env* env = nullptr;
    ASSERT_EQ(mdb_env_create(&env), 0);
    mdb_env_set_maxdbs(env, 64);
    mdb_env_set_mapsize(env, size_t{256} << 20);
    ASSERT_EQ(mdb_env_open(env, folder.c_str(), 0, 0600), 0);
    MDB_txn* txn = nullptr;
    ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
    change(txn, [txn](int key) {
        MDB_dbi dbi = 0;
        EXPECT_EQ(mdb_dbi_open(txn, ("key" + std::to_string(key)).c_str(), 0, &dbi), 0);
        return dbi;
    });
    ASSERT_EQ(mdb_txn_commit(txn), 0);
    mdb_env_close(env);
}

// The first entry of an index, copied.
void FirstEntry(MDB_txn* txn, MDB_dbi dbi, std::string& key, std::string& value) {
    MDB_cursor* cursor = nullptr;
    ASSERT_EQ(mdb_cursor_open(txn, dbi, &cursor), 0);
    MDB_val k;
    MDB_val v;
    ASSERT_EQ(mdb_cursor_get(cursor, &k, &v, MDB_FIRST), 0);
    key.assign(static_cast<const char*>(k.mv_data), k.mv_size);
    value.assign(static_cast<const char*>(v.mv_data), v.mv_size);
    mdb_cursor_close(cursor);
}

// The database file `sound` with its page `page` overwritten by bytes that depend only on
// the page's number, so that every run spoils the same way.
std::string ScrambledPage(const std::string& sound, size_t page) {
    std::string bytes = sound;
    uint32_t state = static_cast<uint32_t>(page) * 2654435761u;
    for (size_t i = page * kPageSize; i < (page + 1) * kPageSize; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

void Put(MDB_txn* txn, MDB_dbi dbi, const std::string& key, const std::string& value) {
    MDB_val k{key.size(), const_cast<char*>(key.data())};
    MDB_val v{value.size(), const_cast<char*>(value.data())};
    ASSERT_EQ(mdb_put(txn, dbi, &k, &v, 0), 0);
}

void Erase(MDB_txn* txn, MDB_dbi dbi, const std::string& key) {
    MDB_val k{key.size(), const_cast<char*>(key.data())};
    ASSERT_EQ(mdb_del(txn, dbi, &k, nullptr), 0);
}

// The first procedure log record a byte long: its stored form (zero runs counted, see the
// engine's README) with one more token, of no zeros and one literal byte.
void LengthenFirstProcLogRecord(MDB_txn* txn, const std::function<MDB_dbi(int)>& index) {
    std::string key, record;
    FirstEntry(txn, index(53), key, record);
    Put(txn, index(53), key, record + "\x01\x07");
}

// A procedure log record in its stored form: 6 zero bytes, an entry id of 42 (one literal
// byte, then three zeros and the rest: 158 zeros in all).
const std::string kStoredEntry42("\x61\x2a\xf0\x8f", 4);

class CheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const ToolResult made = RunTool({"generate", db_, "--seed", "3", "--log-records", "400",
                                         "--days", "5", "--start", "2024-01-01"});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    // A copy of the database file in a folder of its own.
    std::string Copy(const std::string& name) const {
        const fs::path copy = fs::path(folder_.path()) / name;
        fs::create_directories(copy);
        fs::copy_file(fs::path(db_) / "data.mdb", copy / "data.mdb");
        return copy.string();
    }

    TempFolder folder_;
    std::string db_ = folder_ / "data";
};

TEST_F(CheckTest, FindsASoundDatabaseConsistent) {
    const ToolResult checked = RunTool({"check", db_});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.out.find(" index entries: consistent\n"), std::string::npos) << checked.out;
}

TEST_F(CheckTest, SaysWhatIsInconsistent) {
    using Change = std::function<void(MDB_txn*, const std::function<MDB_dbi(int)>&)>;
    struct Case {
        const char* name;
        Change change;
        const char* said;  // part of what check prints
    };
    const Case cases[] = {
        {"a record of the wrong length", LengthenFirstProcLogRecord,
         "a record of 166 bytes, not 165"},
        {"a key that does not match its record",
         [](MDB_txn* txn, const std::function<MDB_dbi(int)>& index) {
             std::string key, record;
             FirstEntry(txn, index(53), key, record);  // entry 1's
             Put(txn, index(53), key, kStoredEntry42);
         },
         "does not match the record it holds"},
        {"a record no key reaches",
         [](MDB_txn* txn, const std::function<MDB_dbi(int)>& index) {
             std::string key, record;
             FirstEntry(txn, index(59), key, record);
             Erase(txn, index(59), key);
         },
         "key 59 does not reach the record"},
        {"an entry whose record is gone",
         [](MDB_txn* txn, const std::function<MDB_dbi(int)>& index) {
             std::string key, record;
             FirstEntry(txn, index(53), key, record);
             Erase(txn, index(53), key);
         },
         "ProcLog key 59 at "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = Copy(std::to_string(&c - cases));
        Spoil(copy, c.change);
        const ToolResult checked = RunTool({"check", copy});
        EXPECT_EQ(checked.status, 1) << checked.err;
        EXPECT_NE(checked.out.find(c.said), std::string::npos) << checked.out;
        EXPECT_NE(checked.out.find(" inconsistencies\n"), std::string::npos) << checked.out;
        EXPECT_NE(checked.err.find("is inconsistent"), std::string::npos) << checked.err;
    }
}

TEST_F(CheckTest, ACutShortFileGivesEveryReaderAMessageAndNoSignal) {
    const std::string copy = Copy("cut");
    fs::resize_file(fs::path(copy) / "data.mdb", 3 * kPageSize);
    const std::vector<std::vector<std::string>> commands = {
        {"check", copy}, {"stat", copy}, {"export", copy, "ProcLog"}, {"export", copy, "Patient"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0] + (command.size() > 2 ? " " + command[2] : ""));
        const ToolResult result = RunTool(command);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find("data.mdb is damaged: it ends at byte 12288"), std::string::npos)
            << result.err;
    }
}

TEST_F(CheckTest, ExportRefusesARecordOfTheWrongLength) {
    const std::string copy = Copy("short");
    Spoil(copy, LengthenFirstProcLogRecord);
    const ToolResult exported = RunTool({"export", copy, "ProcLog"});
    EXPECT_EQ(exported.status, 1) << exported.err;
    EXPECT_NE(exported.err.find("damaged: a record of ProcLog has 166 bytes, not 165"),
              std::string::npos)
        << exported.err;
}

TEST_F(CheckTest, AScrambledPageIsReportedWithoutEndingTheTool) {
    const std::string sound = daybrook::testing::ReadFile(db_ + "/data.mdb");
    ASSERT_EQ(sound.size() % kPageSize, 0u);
    // Every third page after the two meta pages scrambled in turn, the same way each time:
    // LMDB reads some as errors, some end the process that reads them, and some spoil what
    // the engine reads on opening the database.
    int inconsistent = 0;
    int ended = 0;
    for (size_t page = 2; page < sound.size() / kPageSize; page += 3) {
        SCOPED_TRACE(page);
        const std::string copy = folder_ / "scrambled";
        fs::create_directories(copy);
        std::ofstream(copy + "/data.mdb", std::ios::binary | std::ios::trunc)
            << ScrambledPage(sound, page);
        const ToolResult checked = RunTool({"check", copy});
        ASSERT_NE(checked.status, -1) << checked.err;  // the tool itself never dies
        if (checked.status == 0) {
            continue;  // a page that no index uses
        }
        EXPECT_EQ(checked.status, 1) << checked.err;
        const bool said = checked.err.find("is inconsistent") != std::string::npos;
        const bool stopped = checked.err.find("is damaged: reading ") != std::string::npos &&
                             checked.err.find(" ended the check (") != std::string::npos;
        const bool refused = checked.err.rfind("daybrook-db: " + copy + " ", 0) == 0;
        EXPECT_TRUE(said || stopped || refused) << checked.err;
        inconsistent += said;
        ended += stopped;
    }
    EXPECT_GT(inconsistent, 0);
    EXPECT_GT(ended, 0);
}

// Runs the report and the export over the practice of the suite folder `home`.
std::vector<ToolResult> ReadDamaged(const std::string& home) {
    const std::vector<std::string> variables = {"CORVANE_HOME=" + home};
    return {RunProcess({BinaryPath("daybrook-report"), "--user", "clerk", "--kind", "all", "--from",
                        "2024-01-01", "--to", "2024-01-05", "--out", home + "/report.txt"},
                       "secret\n", variables),
            RunTool({"export", home + "/data", "ProcLog"})};
}

TEST(DamagedDatabase, EndsTheReportAndTheExportWithAMessageAndStatusFour) {
    const TempSuiteHome home;
    const std::string data = home.path() + "/data";
    const ToolResult made = RunTool({"generate", data, "--seed", "3", "--log-records", "200",
                                     "--days", "5", "--start", "2024-01-01"});
    ASSERT_EQ(made.status, 0) << made.err;
    const ToolResult added = RunTool({"users", "add", "clerk", "--right", "171"}, "secret\n");
    ASSERT_EQ(added.status, 0) << added.err;
    const std::string sound = daybrook::testing::ReadFile(data + "/data.mdb");
    const TempFolder copies;
    // Every page after the two meta pages scrambled in turn, each in a copy of the suite
    // folder: most give an error or wrong values, and some lead LMDB to a wild address or
    // into an assertion. A few copies at a time, since each run is mostly a process start.
    std::vector<std::string> copyHomes;  // of pages 2, 3, ...
    for (size_t page = 2; page < sound.size() / kPageSize; ++page) {
        copyHomes.push_back(copies / std::to_string(page));
        fs::copy(home.path(), copyHomes.back(), fs::copy_options::recursive);
        std::ofstream(copyHomes.back() + "/data/data.mdb", std::ios::binary | std::ios::trunc)
            << ScrambledPage(sound, page);
    }
    const std::string message = "The practice database is damaged (";
    const std::vector<int> otherwise[] = {{0, 4, 5, 6}, {0, 1}};  // refusals and failures
    int damaged[2] = {0, 0};
    constexpr size_t kAtOnce = 4;
    for (size_t first = 0; first < copyHomes.size(); first += kAtOnce) {
        const size_t end = std::min(first + kAtOnce, copyHomes.size());
        std::vector<std::future<std::vector<ToolResult>>> batch;
        for (size_t i = first; i < end; ++i) {
            batch.push_back(std::async(std::launch::async, ReadDamaged, copyHomes[i]));
        }
        for (size_t i = first; i < end; ++i) {
            const std::vector<ToolResult> results = batch[i - first].get();
            const std::string hint =
                "); 'daybrook-db check " + copyHomes[i] + "/data' says where.\n";
            for (size_t reader = 0; reader < results.size(); ++reader) {
                SCOPED_TRACE(copyHomes[i] + (reader == 0 ? " report" : " export"));
                const ToolResult& result = results[reader];
                ASSERT_NE(result.status, -1) << result.err;  // no death by a signal
                ASSERT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
                const size_t said = result.err.find(message);
                if (said == std::string::npos) {
                    EXPECT_NE(std::find(otherwise[reader].begin(), otherwise[reader].end(),
                                        result.status),
                              otherwise[reader].end())
                        << result.status << ": " << result.err;
                    continue;
                }
                EXPECT_EQ(result.status, 4) << result.err;
                EXPECT_NE(result.err.find(hint, said), std::string::npos) << result.err;
                ++damaged[reader];
            }
        }
    }
    EXPECT_GT(damaged[0], 0);
    EXPECT_GT(damaged[1], 0);
}

}  // namespace
}  // namespace daybrook::testing::tools

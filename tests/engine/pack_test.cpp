// The packed copy of a database folder: every index entry kept, on full pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <vector>

#include "engine_fixture.h"
#include "qlmdb/check.h"
#include "qlmdb/pack.h"

namespace {

using daybrook::testing::engine::DatabaseFolder;
using daybrook::testing::engine::FilledPatient;
using daybrook::testing::engine::KindOf;
using daybrook::testing::engine::LogEntry;
using daybrook::testing::engine::PatientName;

using Records = std::vector<std::vector<std::byte>>;

Records InKeyOrder(const qlmdb::Writer& writer, int16_t keyNo) {
    Records records;
    // Each record's bytes are copied, so the list stays valid after the callback and can be
    // compared as a whole.
    writer.ForEach(keyNo, [&](qlmdb::RecordBytes r) { records.emplace_back(r.begin(), r.end()); });
    return records;
}

// Records added out of every key's order split LMDB's pages half-way, so the copy's file is
// far smaller than theirs; what each key reads, in its order, is the same in both.
TEST(PackInto, KeepsEveryIndexEntryOnFullPages) {
    DatabaseFolder dir;
    const auto from = dir.path() / "from";
    const auto to = dir.path() / "to";
    qlmdb::CreateDatabase(from);
    std::vector<int32_t> ids(20'000);
    std::iota(ids.begin(), ids.end(), 1);
    // The fixed seed repeats the same order on each run, which keeps the file size compared below
    // steady.
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    {
        qlmdb::Writer writer(from);
        writer.Write([&](qlmdb::Transaction& t) {
            for (const int32_t id : ids) {
                // Entry dates run from 9000 to 9364, so about 55 entries share each one and the
                // copy must also keep the order within equal dates. Entry 100 gets the procedure
                // date 8990 + 700 % 400 = 9290.
                t.Add(52, LogEntry(id, 9000 + id % 365, 8990 + id * 7 % 400).Bytes());
                if (id <= 3000) {
                    // Bytes without zeros keep the stored record at full length, so these patients
                    // take up real space in the file.
                    t.Add(19, FilledPatient(id, PatientName(id)).Bytes());
                }
            }
        });
    }
    qlmdb::PackInto(from, to);

    const auto size = [](const std::filesystem::path& folder) {
        return std::filesystem::file_size(folder / "data.mdb");
    };
    // The copy has to be more than a fifth smaller.
    EXPECT_LT(size(to), size(from) * 4 / 5) << size(from);
    const qlmdb::Writer source(from);
    const qlmdb::Writer packed(to);
    for (const qlmdb::Table& table : qlmdb::Tables()) {
        // Every key is walked, not just the primary one, because a copy could hold all records and
        // still lose entries of a secondary index.
        for (const qlmdb::Key& key : table.keys) {
            SCOPED_TRACE(key.number);
            EXPECT_EQ(InKeyOrder(packed, key.number), InKeyOrder(source, key.number));
        }
    }
    EXPECT_EQ(packed.Count(52), ids.size());
    // Each finding of the check fails the test; the messages passed to the second callback are
    // ignored.
    const qlmdb::CheckTotals totals =
        qlmdb::CheckDatabase(to, [](const std::string& finding) { ADD_FAILURE() << finding; },
                             [](const std::string&) {});
    // Each log entry and patient is counted once: 20,000 + 3,000.
    EXPECT_EQ(totals.records, ids.size() + 3000);
}

TEST(PackInto, RefusesAFolderThatHoldsADatabaseAndOneThatHoldsNone) {
    DatabaseFolder dir;
    const auto from = dir.path() / "from";
    qlmdb::CreateDatabase(from);
    struct Refused {
        std::filesystem::path from, to;
        qlmdb::ErrorKind kind;
    };
    // Packing a folder into itself is refused because the target already holds a database. In the
    // second case the source doesn't exist.
    const Refused refusals[] = {{from, from, qlmdb::ErrorKind::Exists},
                                {dir.path() / "none", dir.path() / "new",
                                 qlmdb::ErrorKind::NotADatabase}};
    for (const Refused& r : refusals) {
        SCOPED_TRACE(r.from.string() + " into " + r.to.string());
        EXPECT_EQ(KindOf([&] { qlmdb::PackInto(r.from, r.to); }), r.kind);
    }
    // The source has to be refused before the target folder is made, so that a failed pack leaves
    // nothing behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new"));
}

}  // namespace

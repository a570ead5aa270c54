// Reads the engine keeps from one snapshot to the next call: a record read before must still
// read busy when another module locks it, show what another process wrote since, and keep
// its value when more keys were read than are kept and after a walk let the map's pages go.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "qlmdb/speed_paths.h"
#include "tests/support/eventually.h"

namespace {

using daybrook::testing::Eventually;
using daybrook::testing::engine::EngineTest;
using daybrook::testing::engine::FilledPatient;
using daybrook::testing::engine::Helper;
using daybrook::testing::engine::LmdbEngineTest;
using daybrook::testing::engine::LogEntry;
using daybrook::testing::engine::Patient;
using daybrook::testing::engine::PatientName;
using daybrook::testing::engine::Record;
using daybrook::testing::engine::ScopedVariable;

TEST_P(EngineTest, ARecordReadBeforeReadsBusyWhileAnotherProcessLocksIt) {
    for (int32_t id = 1; id <= 3; ++id) {
        Add(Patient(id, id == 2 ? "Hazel" : "Other"), 19);
    }
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    Record buffer(19);
    const int32_t two = 2;
    const int32_t three = 3;
    ASSERT_EQ(XRB_FindRec(f, 20, &two, buffer.data()), XRB_OK);
    ASSERT_EQ(XRB_FindRec(f, 20, &two, buffer.data()), XRB_OK);

    Helper locker({"lock", dir.db(), "20", "2"});
    ASSERT_EQ(locker.firstLine(), "ready");
    // On a server the lock's news reaches a reader of a kept table a moment after it is taken.
    Record scratch(19);
    ASSERT_TRUE(Eventually([&] { return XRB_FindRec(f, 20, &two, scratch.data()) == XRB_BUSY; }));
    Record untouched(19);
    EXPECT_EQ(XRB_FindRec(f, 20, &two, untouched.data()), XRB_BUSY);
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_BUSY);
    EXPECT_EQ(untouched.GetText("lastName"), "");  // a busy record is not delivered
    EXPECT_EQ(XRB_FindRec(f, 20, &three, buffer.data()), XRB_OK);

    locker.Kill();
    ASSERT_TRUE(Eventually([&] { return XRB_FindRec(f, 20, &two, buffer.data()) == XRB_OK; }));
    EXPECT_EQ(buffer.GetText("lastName"), "Hazel");
}

TEST_P(EngineTest, ReadsShowWhatAnotherProcessWroteSinceTheyWereMade) {
    Add(LogEntry(1, 8, 8), 52);
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    Record buffer(52);
    const int32_t one = 1;
    const int32_t later = 505;
    EXPECT_EQ(XRB_FindRec(f, 53, &later, buffer.data()), XRB_NO_RECORD);
    ASSERT_EQ(XRB_FindRec(f, 53, &one, buffer.data()), XRB_OK);

    Helper writerProcess({"write", dir.db(), "500", "10", "9"});
    ASSERT_EQ(writerProcess.firstLine(), "done");
    ASSERT_EQ(XRB_FindRec(f, 53, &later, buffer.data()), XRB_OK);
    EXPECT_EQ(buffer.GetInt("entryId"), 505);
    EXPECT_EQ(buffer.GetInt("entryDate"), 9);
    ASSERT_EQ(XRB_FindRec(f, 53, &one, buffer.data()), XRB_OK);
    EXPECT_EQ(buffer.GetInt("entryDate"), 8);
}

// Finds of a good part of a table by its primary key let the engine read the rest of it at
// once: each record must still read as itself, a missing one as missing, a locked one as
// busy, and a record another process adds afterwards must be found.
// A table of short stored forms is walked into the cache as they are; one of forms as long as
// their records (true) expanded, as an array by id.
class TableFillTest : public LmdbEngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TableFillTest, FindsOfMostOfATableKeepGivingEachRecordItsOwnAnswer) {
    constexpr int32_t kPatients = 3000;
    LoadPatients(kPatients, GetParam());
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    Record buffer(19);
    auto find = [&](int32_t id) { return XRB_FindRec(f, 20, &id, buffer.data()); };
    const qlmdb::SpeedPathCounts start = qlmdb::SpeedPaths();
    for (int32_t id = kPatients; id > kPatients - 1100; --id) {
        ASSERT_EQ(find(id), XRB_OK) << id;
    }
    // The finds read more than 1,024 and 1/16 of the table: it was walked into the cache.
    EXPECT_EQ(qlmdb::SpeedPaths().tableFills - start.tableFills, 1u);
    Helper locker({"lock", dir.db(), "20", "7"});
    ASSERT_EQ(locker.firstLine(), "ready");
    const uint64_t hits = qlmdb::SpeedPaths().cacheHits;
    for (int32_t id = 1; id <= kPatients; ++id) {
        ASSERT_EQ(find(id), id == 7 ? XRB_BUSY : XRB_OK) << id;
        if (id != 7) {
            ASSERT_EQ(buffer.GetInt("patientId"), id);
            ASSERT_EQ(buffer.GetText("lastName"), PatientName(id));
        }
    }
    // Every one of them from the cache, those no find had read before included.
    EXPECT_EQ(qlmdb::SpeedPaths().cacheHits - hits, uint64_t{kPatients});
    for (int32_t missing : {0, -1, kPatients + 1, 1 << 20}) {
        EXPECT_EQ(find(missing), XRB_NO_RECORD) << missing;
    }
    Helper grower({"fill", dir.db(), std::to_string(kPatients + 1), "2"});
    ASSERT_EQ(grower.firstLine(), "done");
    ASSERT_EQ(find(kPatients + 1), XRB_OK);
    EXPECT_EQ(buffer.GetText("lastName"), "Grown");
    ASSERT_EQ(find(5), XRB_OK);
    EXPECT_EQ(buffer.GetText("lastName"), "P5");
}

INSTANTIATE_TEST_SUITE_P(Forms, TableFillTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Long" : "Short"; });

// A walk of the log starts loading the read cache's places of the patients its records name,
// once finds have read patients in that snapshot (the other tables the log refers to hold
// nothing yet), and none with the cache off; what the walk and the finds read is the same.
class LogWalkTest : public LmdbEngineTest {
  protected:
    static constexpr int32_t kPatients = 600;
    static constexpr int32_t kEntries = 40;

    // The places loaded by a walk of the log after finds of every fifth patient, with a read
    // cache of `budgetMiB`.
    uint64_t PrefetchesOfAWalkAfterFinds(const char* budgetMiB) {
        const ScopedVariable budget("QLMDB_READ_CACHE_MB", budgetMiB);
        for (int32_t id = 1; id <= kPatients; ++id) {
            Add(Patient(id, PatientName(id)), 19);
        }
        for (int32_t id = 1; id <= kEntries; ++id) {
            Add(LogEntry(id, 7, 7).Set("patientId", 11 * id).Set("guarantorId", 11 * id + 1), 52);
        }
        writer.reset();  // the folder is opened again, and its reader reads the budget
        writer = std::make_unique<qlmdb::Writer>(dir.db());
        const XRB_SESSION s = Session();
        const XRB_FILE patients = Open(s, 19);
        const XRB_FILE log = Open(s, 52);
        const int32_t day = 7;
        uint64_t before = qlmdb::SpeedPaths().cachePrefetches;
        EXPECT_EQ(Walk(s, log, 60, &day, 4, "entryId", 52).size(), size_t{kEntries});
        EXPECT_EQ(qlmdb::SpeedPaths().cachePrefetches, before) << "nothing known to load";
        Record patient(19);
        for (int32_t id = 1; id <= kPatients; id += 5) {
            EXPECT_EQ(XRB_FindRec(patients, 20, &id, patient.data()), XRB_OK) << id;
        }
        before = qlmdb::SpeedPaths().cachePrefetches;
        EXPECT_EQ(Walk(s, log, 60, &day, 4, "patientId", 52).back(), 11 * kEntries);
        const uint64_t prefetches = qlmdb::SpeedPaths().cachePrefetches - before;
        for (const int32_t id : {11, 12, 11 * kEntries + 1}) {
            EXPECT_EQ(XRB_FindRec(patients, 20, &id, patient.data()), XRB_OK) << id;
            EXPECT_EQ(patient.GetText("lastName"), PatientName(id));
        }
        return prefetches;
    }
};

TEST_F(LogWalkTest, AWalkOfTheLogLoadsThePlacesOfThePatientsItNames) {
    EXPECT_EQ(PrefetchesOfAWalkAfterFinds("48"), uint64_t{2 * kEntries});  // patient, guarantor
}

TEST_F(LogWalkTest, AWalkWithTheReadCacheOffLoadsNoPlaces) {
    EXPECT_EQ(PrefetchesOfAWalkAfterFinds("0"), 0u);
}

// The resident part of the process's mappings of the file at path, in bytes (its lines of
// /proc/self/smaps); 0 when it is not mapped.
size_t ResidentBytesOfMapped(const std::string& path) {
    std::ifstream smaps("/proc/self/smaps");
    size_t kilobytes = 0;
    bool inMapping = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.find('-') < line.find(' ') && line.find(' ') != std::string::npos &&
            std::isxdigit(static_cast<unsigned char>(line[0]))) {
            inMapping = line.size() >= path.size() &&
                        line.compare(line.size() - path.size(), path.size(), path) == 0;
        } else if (inMapping && line.rfind("Rss:", 0) == 0) {
            kilobytes += std::stoul(line.substr(4));
        }
    }
    return kilobytes * 1024;
}

std::string LastName(int32_t id) {
    std::string name = "P";
    return name += std::to_string(id);
}

// More records than the engine keeps (it starts over when full), and more of the map than
// may stay resident: the finds' pages stay mapped, a walk lets its pages go, and every read
// must still give its record.
TEST_F(LmdbEngineTest, ManyRecordsReadAroundALongWalkKeepTheirValues) {
    constexpr int32_t kPatients = 110000;  // about 64 MB of the map
    constexpr int32_t kAccounts = 30000;   // and more keys in all than 1 MiB of cache keeps
    const ScopedVariable smallCache("QLMDB_READ_CACHE_MB", "1");
    writer.reset();  // the folder is opened again, and its reader reads the budget
    writer = std::make_unique<qlmdb::Writer>(dir.db());
    auto load = [&](int16_t tableNo, int32_t count, auto fill) {
        const size_t length = qlmdb::TableByNumber(tableNo)->recordLength;
        std::vector<std::byte> records(static_cast<size_t>(count) * length);
        for (int32_t id = 1; id <= count; ++id) {
            Record r(tableNo);
            fill(r, id);
            std::memcpy(records.data() + static_cast<size_t>(id - 1) * length, r.data(), length);
        }
        writer->BulkLoad(tableNo, qlmdb::RecordBytes(records.data(), records.size()));
    };
    load(19, kPatients, [](Record& r, int32_t id) { r = FilledPatient(id, LastName(id)); });
    load(70, kAccounts,
         [](Record& r, int32_t id) { r.Set("guarantorId", id).Set("billingType", id % 250); });

    const XRB_SESSION s = Session();
    const XRB_FILE patients = Open(s, 19);
    const XRB_FILE accounts = Open(s, 70);
    Record patient(19);
    Record account(70);
    auto expectPatient = [&](int32_t id) {
        ASSERT_EQ(XRB_FindRec(patients, 20, &id, patient.data()), XRB_OK) << id;
        ASSERT_EQ(patient.GetText("lastName"), LastName(id));
    };
    auto expectAccount = [&](int32_t id) {
        ASSERT_EQ(XRB_FindRec(accounts, 71, &id, account.data()), XRB_OK) << id;
        ASSERT_EQ(account.GetInt("billingType"), id % 250);
    };
    const size_t patientBytes = size_t{kPatients} * qlmdb::TableByNumber(19)->recordLength;
    const std::string mapped = std::filesystem::absolute(dir.db()).string() + "/data.mdb";
    for (int32_t id = 1; id <= kPatients; ++id) {
        expectPatient(id);
    }
    const uint64_t trimsBefore = qlmdb::SpeedPaths().mapTrims;
    // Pages that finds come back to are page cache, never let go to look small.
    EXPECT_GE(ResidentBytesOfMapped(mapped), patientBytes) << "the finds' pages were let go";
    XRB_SET set = XRB_StartSet(patients, 20, 0, nullptr, patient.data(), 0);
    ASSERT_NE(set, 0u);
    int32_t walked = 1;
    while (XRB_NextRecInSet(set, patient.data()) != 0) {
        ASSERT_EQ(patient.GetInt("patientId"), ++walked);
    }
    EXPECT_EQ(walked, kPatients);
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_NO_RECORD);
    EXPECT_GT(qlmdb::SpeedPaths().mapTrims, trimsBefore);
    // The walk passed every patient record, more than the map may keep resident: the pages
    // it left behind were let go on the way.
    const size_t resident = ResidentBytesOfMapped(mapped);
    EXPECT_GT(resident, 0u);
    EXPECT_LT(resident, patientBytes) << "the walk's pages were never let go";
    const uint64_t dropsBefore = qlmdb::SpeedPaths().cacheDrops;
    for (int32_t id = 1; id <= kPatients; ++id) {
        expectPatient(id);
        if (id <= kAccounts) {
            expectAccount(id);
        }
    }
    EXPECT_GT(qlmdb::SpeedPaths().cacheDrops, dropsBefore) << "the cache was never full";
    for (int32_t id = 1; id <= kPatients; id += 997) {
        expectPatient(id);
    }
    const int32_t none = kPatients + 1;
    EXPECT_EQ(XRB_FindRec(patients, 20, &none, patient.data()), XRB_NO_RECORD);
}

}  // namespace

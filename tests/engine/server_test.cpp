// What only the server backend has: what a database on the server holds, the URI's password
// refused, the schema's SQL columns beside the records read back byte for byte, and the
// tables a session keeps or fetches by page (what they cost in round trips, and how long they
// are good).
#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine_fixture.h"
#include "qlmdb/holds.h"
#include "qlmdb/server_stats.h"
#include "qlmdb/speed_paths.h"
#include "tests/support/eventually.h"
#include "tests/support/pg_server.h"

namespace {

using daybrook::testing::Eventually;
using daybrook::testing::engine::Backend;
using daybrook::testing::engine::EngineFixture;
using daybrook::testing::engine::Helper;
using daybrook::testing::engine::LogEntry;
using daybrook::testing::engine::Patient;
using daybrook::testing::engine::PatientName;
using daybrook::testing::engine::Record;
using daybrook::testing::engine::ScopedVariable;

// Runs SQL on the database at `uri`; the first value of its result ("" when none).
std::string Sql(const std::string& uri, const std::string& sql) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), &PQclear);
    EXPECT_TRUE(PQresultStatus(r.get()) == PGRES_TUPLES_OK ||
                PQresultStatus(r.get()) == PGRES_COMMAND_OK)
        << PQerrorMessage(conn.get());
    return PQntuples(r.get()) > 0 ? PQgetvalue(r.get(), 0, 0) : "";
}

TEST(ServerInitDataBase, AnswersByWhatTheDatabaseHolds) {
    const std::string empty = daybrook::testing::NewServerDatabase();
    const std::string other = daybrook::testing::NewServerDatabase();
    const std::string older = daybrook::testing::NewServerDatabase();
    const std::string ready = daybrook::testing::NewServerDatabase();
    Sql(other, "CREATE TABLE invoices (n integer)");
    qlmdb::CreateDatabase(older);
    Sql(older, "UPDATE daybrook_meta SET dictionary = 99");
    qlmdb::CreateDatabase(ready);

    EXPECT_EQ(XRB_InitDataBase(empty.c_str()), XRB_INIT_NOT_FOUND);
    EXPECT_EQ(XRB_InitDataBase(other.c_str()), XRB_INIT_FOREIGN);
    EXPECT_EQ(XRB_InitDataBase(older.c_str()), XRB_INIT_VERSION);
    EXPECT_EQ(XRB_InitDataBase(daybrook::testing::ServerDatabaseUri("missing").c_str()),
              XRB_INIT_FAILED);
    EXPECT_EQ(XRB_InitDataBase(ready.c_str()), XRB_INIT_READY);
    EXPECT_THROW(qlmdb::Writer{older}, qlmdb::Error);
    try {
        qlmdb::CreateDatabase(other);
        ADD_FAILURE() << "a database holding another table was taken";
    } catch (const qlmdb::Error& e) {
        EXPECT_EQ(e.kind(), qlmdb::ErrorKind::NotADatabase);
    }
    try {
        qlmdb::CreateDatabase(ready);
        ADD_FAILURE() << "a practice was made twice";
    } catch (const qlmdb::Error& e) {
        EXPECT_EQ(e.kind(), qlmdb::ErrorKind::Exists);
    }
}

TEST(ServerInitDataBase, RefusesAUriWithAPassword) {
    const std::string ready = daybrook::testing::NewServerDatabase();
    qlmdb::CreateDatabase(ready);
    const std::string withPassword = ready + "&password=secret";
    EXPECT_EQ(XRB_InitDataBase(withPassword.c_str()), XRB_INIT_FAILED);
    const std::string inUserPart = "postgresql://daybrook:secret@localhost/x";
    for (const std::string& uri : {withPassword, inUserPart}) {
        try {
            qlmdb::Writer writer{uri};
            ADD_FAILURE() << "connected with a password in " << uri;
        } catch (const qlmdb::Error& e) {
            EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
    }
}

class ServerSchema : public EngineFixture {
  protected:
    ServerSchema() : EngineFixture(Backend::Server) {}
};

TEST_F(ServerSchema, FieldsAreTypedColumnsAndRecordsComeBackWhole) {
    Record patient = Patient(7, "M\xFCller");                      // u-umlaut in Windows-1252
    patient.Set("firstName", "J\x80");                             // the euro sign
    patient.data()[patient.Bytes().size() - 1] = std::byte{0x5A};  // a byte no field names
    Add(patient, 19);
    Record entry =
        daybrook::testing::engine::LogEntry(3, 738946, 0);  // 2024-03-01, no procedure date
    Add(entry, 52);

    EXPECT_EQ(Sql(dir.db(), "SELECT \"lastName\" || '/' || \"firstName\" FROM \"Patient\""),
              "M\xC3\xBCller/J\xE2\x82\xAC");
    EXPECT_EQ(Sql(dir.db(), "SELECT \"entryDate\" FROM \"ProcLog\""), "2024-03-01");
    EXPECT_EQ(Sql(dir.db(), "SELECT \"procDate\" IS NULL FROM \"ProcLog\""), "t");

    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    Record back(19);
    const int32_t id = 7;
    ASSERT_EQ(XRB_FindRec(f, 20, &id, back.data()), XRB_OK);
    EXPECT_TRUE(std::equal(back.Bytes().begin(), back.Bytes().end(), patient.Bytes().begin()));
}

// _raw keeps a record without its trailing zero bytes (most of a record is padding); a
// whole record, as older builds wrote it, reads the same; every read pads it back.
TEST_F(ServerSchema, RawKeepsARecordWithoutItsTrailingZeros) {
    const Record patient = Patient(7, "Short");
    Record tail = Patient(8, "Tail");
    tail.data()[tail.Bytes().size() - 1] = std::byte{0x5A};
    Add(patient, 19);
    Add(tail, 19);
    size_t kept = patient.Bytes().size();
    while (kept > 0 && patient.Bytes()[kept - 1] == std::byte{0}) {
        --kept;
    }
    ASSERT_LT(kept, patient.Bytes().size() / 2);
    const auto lengthOf = [&](int id) {
        return Sql(dir.db(), "SELECT length(_raw) FROM \"Patient\" WHERE \"patientId\" = " +
                                 std::to_string(id));
    };
    EXPECT_EQ(lengthOf(7), std::to_string(kept));
    EXPECT_EQ(lengthOf(8), std::to_string(tail.Bytes().size()));

    const auto readsBack = [&](const Record& written) {
        const XRB_SESSION s = Session();
        const XRB_FILE f = Open(s, 19);
        Record back(19);
        const auto id = static_cast<int32_t>(written.GetInt("patientId"));
        const bool found = XRB_FindRec(f, 20, &id, back.data()) == XRB_OK;
        XRB_EndSession(s);
        return found &&
               std::equal(back.Bytes().begin(), back.Bytes().end(), written.Bytes().begin());
    };
    for (const char* cacheMb : {"64", "0"}) {  // a kept table, and one asked for each find
        const ScopedVariable cache("QLMDB_TABLE_CACHE_MB", cacheMb);
        EXPECT_TRUE(readsBack(patient)) << cacheMb;
        EXPECT_TRUE(readsBack(tail)) << cacheMb;
    }
    Sql(dir.db(), "UPDATE \"Patient\" SET _raw = _raw || decode(repeat('00', " +
                      std::to_string(patient.Bytes().size() - kept) +
                      "), 'hex') WHERE \"patientId\" = 7");
    ASSERT_EQ(lengthOf(7), std::to_string(patient.Bytes().size()));
    EXPECT_TRUE(readsBack(patient));
}

// A bulk load of the log (10,000 entries or more) leaves it in entry-date order on the
// server; a few entries leave the table as it was.
TEST_F(ServerSchema, ABulkLoadOfTheLogClustersItOnTheEntryDate) {
    const auto clustered = [&] {
        return Sql(dir.db(),
                   "SELECT indisclustered FROM pg_index WHERE indexrelid = "
                   "'\"ProcLog_k60\"'::regclass");
    };
    const auto load = [&](int32_t first, size_t count) {
        std::vector<std::byte> log;
        for (size_t i = 0; i < count; ++i) {
            const Record entry = daybrook::testing::engine::LogEntry(
                first + static_cast<int32_t>(i), 700000 - static_cast<int32_t>(i), 700000);
            log.insert(log.end(), entry.Bytes().begin(), entry.Bytes().end());
        }
        writer->BulkLoad(52, qlmdb::RecordBytes(log.data(), log.size()));
    };
    load(1, 10);
    EXPECT_EQ(clustered(), "f");
    constexpr size_t kBulk = 10000;
    load(100, kBulk);
    EXPECT_EQ(clustered(), "t");
    // The first row on disk is the earliest entry date.
    EXPECT_EQ(Sql(dir.db(), "SELECT \"entryId\" FROM \"ProcLog\" ORDER BY ctid LIMIT 1"),
              std::to_string(100 + kBulk - 1));
}

// The round trips to the server that `work` made.
uint64_t RoundTripsOf(const std::function<void()>& work) {
    const uint64_t before = qlmdb::ServerRoundTrips();
    work();
    return qlmdb::ServerRoundTrips() - before;
}

// A table of a few pages (most of these tests' tables) costs less to read whole than one
// round trip: a session reads it at its first find, and keeps it.
class ServerCache : public EngineFixture {
  protected:
    ServerCache() : EngineFixture(Backend::Server) {}

    void AddPatients(int32_t count) {
        for (int32_t id = 1; id <= count; ++id) {
            Add(Patient(id, PatientName(id)), 19);
        }
    }
    int16_t FindPatient(XRB_FILE f, int32_t id, Record& into) {
        return XRB_FindRec(f, 20, &id, into.data());
    }

    // The patient and the guarantor of log entry `id` (of LoadPractice's `patients`).
    static int32_t PatientOf(int32_t id, int32_t patients) { return 1 + 7 * id % patients; }
    static int32_t GuarantorOf(int32_t id, int32_t patients) { return 1 + 13 * id % patients; }

    // Patients 1 to `patients` with an account each, and the log's entries 1 to `entries`
    // on one day, each of PatientOf and GuarantorOf; in bulk loads.
    void LoadPractice(int32_t patients, int32_t entries) {
        LoadPatients(patients);
        std::vector<std::byte> accounts;
        for (int32_t id = 1; id <= patients; ++id) {
            Record account(70);
            account.Set("guarantorId", id).Set("billingType", 1);
            accounts.insert(accounts.end(), account.Bytes().begin(), account.Bytes().end());
        }
        writer->BulkLoad(70, qlmdb::RecordBytes(accounts.data(), accounts.size()));
        std::vector<std::byte> log;
        for (int32_t id = 1; id <= entries; ++id) {
            Record entry = LogEntry(id, 700000, 700000);
            entry.Set("patientId", PatientOf(id, patients))
                .Set("guarantorId", GuarantorOf(id, patients));
            log.insert(log.end(), entry.Bytes().begin(), entry.Bytes().end());
        }
        writer->BulkLoad(52, qlmdb::RecordBytes(log.data(), log.size()));
    }

    // The lookups a walk makes for each entry, as the report does.
    enum Lookup { kPatient = 1, kGuarantor = 2, kAccount = 4 };
    struct WalkCost {
        size_t rows = 0;
        uint64_t stepTrips = 0;  // of the walk's own steps
        uint64_t findTrips = 0;  // of the lookups of the entries past the first few
    };
    // The entries whose lookups teach a session the references (a few that ask the server).
    static constexpr size_t kLearning = 8;

    // Walks the whole log of LoadPractice(`patients`, ...) in entry-date order in a new
    // session, each entry's `lookups` made and checked.
    WalkCost WalkLog(int lookups, int32_t patients) {
        const XRB_SESSION s = Session();
        const XRB_FILE log = Open(s, 52);
        const XRB_FILE people = Open(s, 19);
        const XRB_FILE accounts = Open(s, 70);
        Record entry(52);
        Record patient(19);
        Record account(70);
        WalkCost cost;
        uint64_t allFinds = 0;
        const uint64_t walk = RoundTripsOf([&] {
            XRB_SET set = XRB_StartSet(log, 60, 0, nullptr, entry.data(), 0);
            ASSERT_NE(set, 0u);
            do {
                ++cost.rows;
                const auto id = static_cast<int32_t>(entry.GetInt("entryId"));
                const uint64_t finds = RoundTripsOf([&] {
                    for (const auto& [lookup, who] : {std::pair{kPatient, PatientOf(id, patients)},
                                                      {kGuarantor, GuarantorOf(id, patients)}}) {
                        if ((lookups & lookup) != 0) {
                            ASSERT_EQ(FindPatient(people, who, patient), XRB_OK) << id;
                            ASSERT_EQ(patient.GetText("lastName"), PatientName(who));
                        }
                    }
                    const int32_t guarantor = GuarantorOf(id, patients);
                    if ((lookups & kAccount) != 0) {
                        ASSERT_EQ(XRB_FindRec(accounts, 71, &guarantor, account.data()), XRB_OK);
                        ASSERT_EQ(account.GetInt("guarantorId"), guarantor);
                    }
                });
                allFinds += finds;
                cost.findTrips += cost.rows > kLearning ? finds : 0;
            } while (XRB_NextRecInSet(set, entry.data()) != 0);
            XRB_EndSet(set);
        });
        cost.stepTrips = walk - allFinds;
        XRB_EndSession(s);
        return cost;
    }
};

TEST_F(ServerCache, KeptTablesAnswerFindsAndSetsWithoutRoundTrips) {
    AddPatients(40);
    std::vector<std::byte> log;
    for (int32_t id = 1; id <= 3000; ++id) {
        Record entry = LogEntry(id, 700000 + id / 100, 700000);
        entry.Set("patientId", 1 + id % 40);
        log.insert(log.end(), entry.Bytes().begin(), entry.Bytes().end());
    }
    writer->BulkLoad(52, qlmdb::RecordBytes(log.data(), log.size()));
    const XRB_SESSION s = Session();
    const XRB_FILE patients = Open(s, 19);
    const XRB_FILE entries = Open(s, 52);
    Record patient(19);
    ASSERT_EQ(FindPatient(patients, 1, patient), XRB_OK);  // reads the table

    EXPECT_EQ(RoundTripsOf([&] {
                  for (int32_t i = 0; i < 200; ++i) {
                      ASSERT_EQ(FindPatient(patients, 1 + i % 40, patient), XRB_OK);
                      ASSERT_EQ(patient.GetText("lastName"), PatientName(1 + i % 40));
                  }
                  EXPECT_EQ(FindPatient(patients, 41, patient), XRB_NO_RECORD);
                  EXPECT_EQ(Walk(s, patients, 20, nullptr, 0, "patientId", 19).size(), 40u);
              }),
              0u);

    // The report's walk: the log in entry-date order, a kept patient for each entry.
    Record entry(52);
    size_t rows = 0;
    const uint64_t prefetchesBefore = qlmdb::SpeedPaths().cachePrefetches;
    const uint64_t walk = RoundTripsOf([&] {
        XRB_SET set = XRB_StartSet(entries, 60, 0, nullptr, entry.data(), 0);
        ASSERT_NE(set, 0u);
        do {
            ++rows;
            ASSERT_EQ(
                FindPatient(patients, static_cast<int32_t>(entry.GetInt("patientId")), patient),
                XRB_OK);
        } while (XRB_NextRecInSet(set, entry.data()) != 0);
        XRB_EndSet(set);
    });
    EXPECT_EQ(rows, 3000u);
    EXPECT_LE(walk, 20u * rows / 1000) << walk << " round trips";
    // Each step started loading the kept patient its entry names, before the find asked.
    EXPECT_GE(qlmdb::SpeedPaths().cachePrefetches - prefetchesBefore, rows);
}

// The report starts a set per day: a set's pages read on past its day, and the next day's
// set starts in them, so that a walk costs fewer round trips than it has days.
TEST_F(ServerCache, SetsStartedOneAfterAnotherReadOnInThePagesBefore) {
    constexpr int32_t kDays = 10;
    constexpr int32_t kPerDay = 200;
    std::vector<std::byte> log;
    for (int32_t id = 1; id <= kDays * kPerDay; ++id) {
        const Record entry = LogEntry(id, 700000 + 2 * ((id - 1) / kPerDay), 700000);
        log.insert(log.end(), entry.Bytes().begin(), entry.Bytes().end());
    }
    writer->BulkLoad(52, qlmdb::RecordBytes(log.data(), log.size()));
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    std::vector<int64_t> ids;
    const uint64_t trips = RoundTripsOf([&] {
        for (int32_t day = 700000; day < 700000 + 2 * kDays; ++day) {  // every other day empty
            const std::vector<int64_t> seen = Walk(s, f, 60, &day, 4, "entryId", 52);
            EXPECT_EQ(seen.size(), day % 2 == 0 ? size_t{kPerDay} : 0u) << "day " << day;
            ids.insert(ids.end(), seen.begin(), seen.end());
        }
    });
    EXPECT_LT(trips, uint64_t{kDays}) << trips << " round trips";
    ASSERT_EQ(ids.size(), size_t{kDays * kPerDay});
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(ids[i], static_cast<int64_t>(i + 1));
    }
}

// A set starts with a small page, so that a short walk reads little; but a set that starts
// elsewhere after the session's pages of its key came full at the largest size (a report
// job's next days) goes on with pages of that size.
TEST_F(ServerCache, ASetStartedAfterALongWalkGoesOnWithItsLargePages) {
    const int32_t days[] = {700000, 700002, 700004};  // the middle one is never walked
    constexpr int32_t kPerDay = 2100;                  // past the first page of the largest size
    std::vector<std::byte> log;
    int32_t id = 0;
    for (const int32_t day : days) {
        for (int32_t i = 0; i < kPerDay; ++i) {
            const Record entry = LogEntry(++id, day, day);
            log.insert(log.end(), entry.Bytes().begin(), entry.Bytes().end());
        }
    }
    writer->BulkLoad(52, qlmdb::RecordBytes(log.data(), log.size()));
    // The round trips of walking `day` in session s.
    const auto walk = [&](XRB_SESSION s, XRB_FILE f, int32_t day) {
        return RoundTripsOf([&] {
            EXPECT_EQ(Walk(s, f, 60, &day, 4, "entryId", 52).size(), size_t{kPerDay}) << day;
        });
    };
    const XRB_SESSION fresh = Session();
    const uint64_t alone = walk(fresh, Open(fresh, 52), days[2]);
    XRB_EndSession(fresh);

    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 52);
    walk(s, f, days[0]);
    const uint64_t after = walk(s, f, days[2]);
    XRB_EndSession(s);
    EXPECT_GE(alone, 6u) << "pages of 32 to 1,024 rows";
    EXPECT_LE(after, 3u) << "pages of 1,024 rows, the second read ahead";
}

// A long walk reads its next page ahead; news of a commit makes it stale as it does the
// page the walk stands in, and the walk then sees what the commit did: wherever the walk
// stands when the news comes, inside the largest page or at its very end (where the walk
// asks again for the page read ahead, and at the same size).
TEST_F(ServerCache, APageReadAheadGoesStaleWithNewsLikeTheOthers) {
    constexpr int32_t kEntries = 2100;  // past the first page of the largest size
    struct Case {
        const char* where;
        int32_t day;
        int32_t firstId;  // of the day's entries
        size_t stop;      // entries delivered when the news comes
        bool adds;        // another process adds entries 5000 to 5009; else one is deleted
    };
    const Case cases[] = {
        {"inside the largest page", 8, 1, 1500, true},
        {"at the end of a page", 9, 10001, 32 + 64 + 128 + 256 + 512 + 1024, false},
    };
    AddPatients(2);
    std::vector<std::byte> log;
    for (const Case& c : cases) {
        for (int32_t id = c.firstId; id < c.firstId + kEntries; ++id) {
            const Record entry = LogEntry(id, c.day, c.day);
            log.insert(log.end(), entry.Bytes().begin(), entry.Bytes().end());
        }
    }
    writer->BulkLoad(52, qlmdb::RecordBytes(log.data(), log.size()));
    int32_t patientId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const XRB_SESSION s = Session();
        const XRB_FILE patients = Open(s, 19);
        const XRB_FILE f = Open(s, 52);
        Record patient(19);
        ++patientId;  // deleted below: its news tells that the log's was read
        ASSERT_EQ(FindPatient(patients, patientId, patient), XRB_OK);
        Record entry(52);
        const XRB_SET set = XRB_StartSet(f, 60, 0, &c.day, entry.data(), 4);
        ASSERT_NE(set, 0u);
        std::vector<int64_t> seen{entry.GetInt("entryId")};
        const uint64_t aheadBefore = qlmdb::SpeedPaths().pagesReadAhead;
        while (seen.size() < c.stop) {
            ASSERT_EQ(XRB_NextRecInSet(set, entry.data()), 1);
            seen.push_back(entry.GetInt("entryId"));
        }
        EXPECT_EQ(qlmdb::SpeedPaths().pagesReadAhead - aheadBefore, 1u);

        std::vector<int64_t> expected;
        for (int64_t id = c.firstId; id < c.firstId + kEntries; ++id) {
            expected.push_back(id);
        }
        if (c.adds) {
            Helper writerProcess({"write", dir.db(), "5000", "10", std::to_string(c.day)});
            ASSERT_EQ(writerProcess.firstLine(), "done");
            for (int64_t id = 5000; id < 5010; ++id) {
                expected.push_back(id);
            }
        } else {
            const int64_t inPageAhead = c.firstId + 2050;
            Sql(dir.db(), "DELETE FROM \"ProcLog\" WHERE \"entryId\" = " +
                              std::to_string(inPageAhead));
            std::erase(expected, inPageAhead);
        }
        // News comes in commit order: once a later commit's news is read, the log's was too.
        Sql(dir.db(), "DELETE FROM \"Patient\" WHERE \"patientId\" = " + std::to_string(patientId));
        ASSERT_TRUE(
            Eventually([&] { return FindPatient(patients, patientId, patient) == XRB_NO_RECORD; }));

        while (XRB_NextRecInSet(set, entry.data()) != 0) {
            seen.push_back(entry.GetInt("entryId"));
        }
        EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_NO_RECORD);
        EXPECT_EQ(seen, expected);
        XRB_EndSet(set);
        XRB_EndSession(s);
    }
}

// A table is kept at what its stored bytes cost, not its whole records: 4,000 patients are
// 2.2 MB of whole records and under 200 kB kept, so a budget of 1 MiB keeps them. It is read
// whole once its finds have cost what reading it would (a few dozen round trips, far fewer
// than its finds); from then on its finds cost no round trip of their own, and a lock or a
// commit of another session is still seen.
TEST_F(ServerCache, ATableOfMoreWholeRecordsThanTheBudgetIsKeptByItsStoredBytes) {
    constexpr int32_t kPatients = 4000;
    ASSERT_GT(LoadPatients(kPatients), size_t{1} << 20);
    const ScopedVariable budget("QLMDB_TABLE_CACHE_MB", "1");
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    Record patient(19);
    const uint64_t readWhole = qlmdb::SpeedPaths().tablesReadWhole;
    constexpr int32_t kFinds = kPatients / 7;
    const uint64_t first = RoundTripsOf([&] {
        for (int32_t id = 1; id <= kPatients; id += 7) {
            ASSERT_EQ(FindPatient(f, id, patient), XRB_OK);
        }
    });
    EXPECT_LT(first, uint64_t{kFinds} / 4) << first << " round trips";
    EXPECT_EQ(qlmdb::SpeedPaths().tablesReadWhole - readWhole, 1u);

    EXPECT_EQ(RoundTripsOf([&] {
                  for (int32_t id = 1; id <= kPatients; id += 7) {
                      ASSERT_EQ(FindPatient(f, id, patient), XRB_OK);
                      ASSERT_EQ(patient.GetText("lastName"), PatientName(id));
                  }
                  EXPECT_EQ(FindPatient(f, kPatients + 1, patient), XRB_NO_RECORD);
              }),
              0u);

    Helper locker({"lock", dir.db(), "20", "2"});
    ASSERT_EQ(locker.firstLine(), "ready");
    EXPECT_TRUE(Eventually([&] { return FindPatient(f, 2, patient) == XRB_BUSY; }));
    locker.Kill();
    EXPECT_TRUE(Eventually([&] { return FindPatient(f, 2, patient) == XRB_OK; }));

    Sql(dir.db(), "DELETE FROM \"Patient\" WHERE \"patientId\" = 3");
    EXPECT_TRUE(Eventually([&] { return FindPatient(f, 3, patient) == XRB_NO_RECORD; }));
    EXPECT_EQ(FindPatient(f, kPatients, patient), XRB_OK);
}

// Past the kept size, a page of the log has the records its entries refer to fetched with
// it: one statement per table, however many fields refer to it (the patient and the
// guarantor), so that the lookups past the first few entries (which teach the session the
// references, and then fetch what the rest of their page refers to) ask nothing at all. The
// walk alone shows the round trips of the log's own pages; every page refers to patients that
// no page before it did.
TEST_F(ServerCache, APageFetchesWhatItsEntriesReferToInOneStatementPerTable) {
    constexpr int32_t kPatients = 5000;
    constexpr size_t kEntries = 3000;
    constexpr uint64_t kPagesAfterFirst = 6;  // 64, 128, 256, 512, 1024 and the rest
    LoadPractice(kPatients, kEntries);
    const ScopedVariable noCache("QLMDB_TABLE_CACHE_MB", "0");
    const WalkCost alone = WalkLog(0, kPatients);
    ASSERT_EQ(alone.rows, kEntries);
    const struct {
        int lookups;
        uint64_t tables;
    } cases[] = {{kPatient, 1}, {kPatient | kGuarantor, 1}, {kPatient | kGuarantor | kAccount, 2}};
    for (const auto& c : cases) {
        const WalkCost walk = WalkLog(c.lookups, kPatients);
        EXPECT_EQ(walk.rows, kEntries) << c.lookups;
        EXPECT_EQ(walk.findTrips, 0u) << c.lookups;
        EXPECT_EQ(walk.stepTrips, alone.stepTrips + c.tables * kPagesAfterFirst) << c.lookups;
    }
}

// A fetched record is answered as a kept one is: once their news arrives, a lock of another
// session makes it busy and a commit of another session is seen.
TEST_F(ServerCache, AFetchedRecordIsBusyWhileLockedAndGoesWithACommit) {
    constexpr int32_t kPatients = 5000;
    LoadPractice(kPatients, 3000);
    const ScopedVariable noCache("QLMDB_TABLE_CACHE_MB", "0");
    const XRB_SESSION s = Session();
    const XRB_FILE log = Open(s, 52);
    const XRB_FILE people = Open(s, 19);
    Record entry(52);
    Record patient(19);
    XRB_SET set = XRB_StartSet(log, 60, 0, nullptr, entry.data(), 0);
    ASSERT_NE(set, 0u);
    while (entry.GetInt("entryId") < 200) {  // inside the page of entries 97 to 224
        const auto id = static_cast<int32_t>(entry.GetInt("entryId"));
        ASSERT_EQ(FindPatient(people, PatientOf(id, kPatients), patient), XRB_OK);
        ASSERT_EQ(XRB_NextRecInSet(set, entry.data()), 1);
    }
    const int32_t locked = PatientOf(210, kPatients);
    const int32_t deleted = PatientOf(220, kPatients);
    ASSERT_EQ(RoundTripsOf([&] { ASSERT_EQ(FindPatient(people, locked, patient), XRB_OK); }), 0u);

    Helper locker({"lock", dir.db(), "20", std::to_string(locked)});
    ASSERT_EQ(locker.firstLine(), "ready");
    EXPECT_TRUE(Eventually([&] { return FindPatient(people, locked, patient) == XRB_BUSY; }));
    locker.Kill();
    EXPECT_TRUE(Eventually([&] { return FindPatient(people, locked, patient) == XRB_OK; }));

    Sql(dir.db(), "DELETE FROM \"Patient\" WHERE \"patientId\" = " + std::to_string(deleted));
    EXPECT_TRUE(Eventually([&] { return FindPatient(people, deleted, patient) == XRB_NO_RECORD; }));
    EXPECT_EQ(FindPatient(people, locked, patient), XRB_OK);
    XRB_EndSet(set);
}

// Past the budget even so, a table is not kept, and each find outside a walk asks the server.
TEST_F(ServerCache, ATablePastTheBudgetIsAskedForEachFind) {
    AddPatients(3);
    const ScopedVariable noCache("QLMDB_TABLE_CACHE_MB", "0");
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    Record patient(19);
    ASSERT_EQ(FindPatient(f, 1, patient), XRB_OK);
    EXPECT_EQ(RoundTripsOf([&] {
                  for (int32_t id = 1; id <= 3; ++id) {
                      ASSERT_EQ(FindPatient(f, id, patient), XRB_OK);
                  }
              }),
              3u);
}

TEST_F(ServerCache, AKeptTableIsGoodUntilACommitToItIsAnnounced) {
    AddPatients(2);
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    Record patient(19);
    ASSERT_EQ(FindPatient(f, 1, patient), XRB_OK);

    // A commit that announces nothing (its session fires no triggers) is not seen: the kept
    // records stand until news of the table comes.
    Sql(dir.db(),
        "SET session_replication_role = replica; DELETE FROM \"Patient\" WHERE \"patientId\" = 1");
    EXPECT_EQ(FindPatient(f, 1, patient), XRB_OK);
    EXPECT_EQ(patient.GetText("lastName"), "P1");

    // News of another table leaves them kept; news of theirs brings every change so far.
    Sql(dir.db(), "DELETE FROM \"ProcLog\"");
    EXPECT_EQ(FindPatient(f, 1, patient), XRB_OK);
    Sql(dir.db(), "DELETE FROM \"Patient\" WHERE \"patientId\" = 2");
    EXPECT_TRUE(Eventually([&] { return FindPatient(f, 1, patient) == XRB_NO_RECORD; }));
    EXPECT_EQ(FindPatient(f, 2, patient), XRB_NO_RECORD);

    // This process's own commit is seen at once.
    Add(Patient(3, "Three"), 19);
    ASSERT_EQ(FindPatient(f, 3, patient), XRB_OK);
    EXPECT_EQ(patient.GetText("lastName"), "Three");
}

TEST_F(ServerCache, LocksOfKeptRecordsComeFromTheirNews) {
    AddPatients(3);
    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    Record patient(19);
    ASSERT_EQ(FindPatient(f, 1, patient), XRB_OK);

    Helper locker({"lock", dir.db(), "20", "2"});
    ASSERT_EQ(locker.firstLine(), "ready");
    ASSERT_TRUE(Eventually([&] { return FindPatient(f, 2, patient) == XRB_BUSY; }));
    // Known locally: the other records cost nothing while the lock stands.
    EXPECT_EQ(RoundTripsOf([&] {
                  for (int i = 0; i < 20; ++i) {
                      ASSERT_EQ(FindPatient(f, 1 + 2 * (i % 2), patient), XRB_OK);
                  }
              }),
              0u);

    // A lock of this process is seen at once, taken and let go.
    const int32_t three = 3;
    {
        qlmdb::RecordLock lock(dir.db(), 20,
                               qlmdb::RecordBytes(reinterpret_cast<const std::byte*>(&three), 4));
        EXPECT_EQ(FindPatient(f, 3, patient), XRB_BUSY);
    }
    EXPECT_EQ(FindPatient(f, 3, patient), XRB_OK);

    // A dead holder's lock goes without news: a busy record is asked again.
    locker.Kill();
    EXPECT_TRUE(Eventually([&] { return FindPatient(f, 2, patient) == XRB_OK; }));
}

TEST_F(ServerCache, AProcessWritesItsRoundTripsWhereTheEnvironmentSays) {
    const std::string file = (dir.path() / "round-trips").string();
    Helper writerProcess({"write", dir.db(), "500", "10", "8"}, {"QLMDB_ROUND_TRIPS=" + file});
    ASSERT_EQ(writerProcess.firstLine(), "done");
    ASSERT_EQ(writerProcess.Wait(), 0);
    std::ifstream in(file);
    uint64_t count = 0;
    ASSERT_TRUE(in >> count) << file;
    // Connections, the practice's checks, a transaction of ten adds, each in a savepoint.
    EXPECT_GE(count, 10u);
}

}  // namespace

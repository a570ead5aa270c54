// The engine's cost per call next to the bare LMDB calls over the same records, in one run:
// FindRec of a 558-byte patient record (hot cache) against mdb_get in one read transaction,
// and a set step of a day's log entries against a cursor loop. Both copy the record out.
#include <benchmark/benchmark.h>
#include <lmdb.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "qlmdb/writer.h"
#include "qlmdb32.h"

namespace {

constexpr int32_t kPatients = 50000;
constexpr int32_t kDays = 100;
constexpr int32_t kEntriesPerDay = 1000;
constexpr size_t kPatientLength = 558;
constexpr size_t kLogLength = 165;
// What the loops read of it: the map pages of both environments together stay well under the
// engine's resident cap (46 MB), or the engine's figures would be of trimming and mapping
// pages again rather than of its calls. The whole log walk is about 0.45 MB a day.
constexpr int32_t kPatientsRead = 10000;
constexpr int32_t kDaysWalked = 20;

// Counts the minor page faults of a loop: near zero per 1000 calls, or paging is measured.
class FaultCount {
  public:
    explicit FaultCount(benchmark::State& state) : state_(state), start_(Faults()) {}
    ~FaultCount() {
        state_.counters["faults/1k"] = benchmark::Counter(
            static_cast<double>(Faults() - start_) * 1000.0 /
            static_cast<double>(state_.iterations() == 0 ? 1 : state_.iterations()));
    }
    FaultCount(const FaultCount&) = delete;
    FaultCount& operator=(const FaultCount&) = delete;

  private:
    static long Faults() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    }
    benchmark::State& state_;
    long start_;
};

void Put32(std::vector<std::byte>& r, size_t offset, int32_t v) {
    std::memcpy(r.data() + offset, &v, 4);
}

// The stored form of an integer key segment: big-endian, sign bit flipped.
void Encode32(uint8_t* out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v) ^ 0x80000000u;
    out[0] = static_cast<uint8_t>(u >> 24);
    out[1] = static_cast<uint8_t>(u >> 16);
    out[2] = static_cast<uint8_t>(u >> 8);
    out[3] = static_cast<uint8_t>(u);
}

std::vector<std::byte> PatientRecord(int32_t id) {
    std::vector<std::byte> r(kPatientLength);
    Put32(r, 0, id);
    std::memcpy(r.data() + 10, "Lastname", 8);
    return r;
}

std::vector<std::byte> LogRecord(int32_t entryId, int32_t day) {
    std::vector<std::byte> r(kLogLength);
    Put32(r, 6, entryId);
    Put32(r, 16, day);
    Put32(r, 56, day);
    return r;
}

void Check(int rc) {
    if (rc != 0) {
        throw std::runtime_error(mdb_strerror(rc));
    }
}

// The same records, keyed as the engine keys them, in a plain LMDB environment.
struct Bare {
    MDB_env* env = nullptr;
    MDB_dbi patients = 0;
    MDB_dbi log = 0;
    MDB_txn* txn = nullptr;

    explicit Bare(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        Check(mdb_env_create(&env));
        mdb_env_set_mapsize(env, size_t{1} << 32);
        mdb_env_set_maxdbs(env, 4);
        Check(mdb_env_open(env, folder.c_str(), MDB_NOTLS, 0644));
        MDB_txn* w = nullptr;
        Check(mdb_txn_begin(env, nullptr, 0, &w));
        Check(mdb_dbi_open(w, "patients", MDB_CREATE, &patients));
        Check(mdb_dbi_open(w, "log", MDB_CREATE, &log));
        for (int32_t id = 1; id <= kPatients; ++id) {
            uint8_t k[4];
            Encode32(k, id);
            auto r = PatientRecord(id);
            MDB_val key{4, k};
            MDB_val val{r.size(), r.data()};
            Check(mdb_put(w, patients, &key, &val, 0));
        }
        int32_t entry = 1;
        for (int32_t day = 1; day <= kDays; ++day) {
            for (int32_t i = 0; i < kEntriesPerDay; ++i, ++entry) {
                uint8_t k[8];
                Encode32(k, day);
                Encode32(k + 4, entry);
                auto r = LogRecord(entry, day);
                MDB_val key{8, k};
                MDB_val val{r.size(), r.data()};
                Check(mdb_put(w, log, &key, &val, 0));
            }
        }
        Check(mdb_txn_commit(w));
        Check(mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn));
    }
};

struct Practice {
    std::filesystem::path root;
    XRB_SESSION session = 0;
    XRB_FILE patients = 0;
    XRB_FILE log = 0;
    Bare* bare = nullptr;
    std::vector<int32_t> order;  // the patient ids read, in a scattered order

    Practice() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qlmdb-bench-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp");
        }
        root = pattern;
        const auto data = root / "data";
        qlmdb::CreateDatabase(data);
        qlmdb::Writer writer(data);
        writer.Write([](qlmdb::Transaction& t) {
            for (int32_t id = 1; id <= kPatients; ++id) {
                t.Add(19, PatientRecord(id));
            }
            int32_t entry = 1;
            for (int32_t day = 1; day <= kDays; ++day) {
                for (int32_t i = 0; i < kEntriesPerDay; ++i, ++entry) {
                    t.Add(52, LogRecord(entry, day));
                }
            }
        });
        if (XRB_InitDataBase(data.c_str()) != XRB_INIT_READY) {
            throw std::runtime_error("engine not ready");
        }
        session = XRB_StartSession(1);
        patients = XRB_OpenFile(session, 19);
        log = XRB_OpenFile(session, 52);
        bare = new Bare(root / "bare");
        for (int32_t i = 0; i < kPatientsRead; ++i) {
            order.push_back(1 + static_cast<int32_t>((int64_t{i} * 7919) % kPatientsRead));
        }
    }
};

Practice* g_practice = nullptr;  // made by the first benchmark, lives for the run

Practice& ThePractice() {
    if (g_practice == nullptr) {
        g_practice = new Practice();
    }
    return *g_practice;
}

void BM_FindRec_Engine(benchmark::State& state) {
    Practice& p = ThePractice();
    const FaultCount faults(state);
    std::vector<std::byte> record(kPatientLength);
    size_t i = 0;
    for (auto _ : state) {
        const int32_t id = p.order[i++ % p.order.size()];
        if (XRB_FindRec(p.patients, 20, &id, record.data()) != XRB_OK) {
            state.SkipWithError("FindRec failed");
            break;
        }
        benchmark::DoNotOptimize(record.data());
    }
}
BENCHMARK(BM_FindRec_Engine);

void BM_FindRec_BareGet(benchmark::State& state) {
    Practice& p = ThePractice();
    const FaultCount faults(state);
    std::vector<std::byte> record(kPatientLength);
    size_t i = 0;
    for (auto _ : state) {
        const int32_t id = p.order[i++ % p.order.size()];
        uint8_t k[4];
        Encode32(k, id);
        MDB_val key{4, k};
        MDB_val val;
        if (mdb_get(p.bare->txn, p.bare->patients, &key, &val) != 0) {
            state.SkipWithError("mdb_get failed");
            break;
        }
        std::memcpy(record.data(), val.mv_data, val.mv_size);
        benchmark::DoNotOptimize(record.data());
    }
}
BENCHMARK(BM_FindRec_BareGet);

// One record per iteration; at a day's end the next day's set starts (never ended, as the
// report leaves them).
void BM_SetStep_Engine(benchmark::State& state) {
    Practice& p = ThePractice();
    const FaultCount faults(state);
    std::vector<std::byte> record(kLogLength);
    int32_t day = 1;
    XRB_SET set = 0;
    for (auto _ : state) {
        if (set == 0 || XRB_NextRecInSet(set, record.data()) == 0) {
            day = day % kDaysWalked + 1;
            set = XRB_StartSet(p.log, 60, 0, &day, record.data(), 4);
            if (set == 0) {
                state.SkipWithError("StartSet failed");
                break;
            }
        }
        benchmark::DoNotOptimize(record.data());
    }
}
BENCHMARK(BM_SetStep_Engine);

void BM_SetStep_BareCursor(benchmark::State& state) {
    Practice& p = ThePractice();
    std::vector<std::byte> record(kLogLength);
    MDB_cursor* cursor = nullptr;
    Check(mdb_cursor_open(p.bare->txn, p.bare->log, &cursor));
    MDB_val key;
    MDB_val val;
    Check(mdb_cursor_get(cursor, &key, &val, MDB_FIRST));
    uint8_t day[4];
    std::memcpy(day, key.mv_data, 4);
    uint8_t pastWalk[4];
    Encode32(pastWalk, kDaysWalked + 1);
    const FaultCount faults(state);
    for (auto _ : state) {
        // A day's set: the next record, while its key still begins with the day.
        if (mdb_cursor_get(cursor, &key, &val, MDB_NEXT) != 0 ||
            std::memcmp(key.mv_data, pastWalk, 4) == 0) {
            mdb_cursor_get(cursor, &key, &val, MDB_FIRST);
            std::memcpy(day, key.mv_data, 4);
        } else if (std::memcmp(key.mv_data, day, 4) != 0) {
            std::memcpy(day, key.mv_data, 4);  // the next day's set begins here
        }
        std::memcpy(record.data(), val.mv_data, val.mv_size);
        benchmark::DoNotOptimize(record.data());
    }
    mdb_cursor_close(cursor);
}
BENCHMARK(BM_SetStep_BareCursor);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_practice != nullptr) {
        // Both environments stay open to the end; their files may go while they are.
        std::error_code ec;
        std::filesystem::remove_all(g_practice->root, ec);
    }
    return 0;
}

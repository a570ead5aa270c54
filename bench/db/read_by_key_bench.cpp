// What the layer adds to a keyed read: ReadRecordByKey and DbFindRecord next to the bare
// engine call XRB_FindRec, on the same table, keys and hot cache, in the same run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "db/db_layer.h"
#include "db/keyed_reads.h"
#include "db/sessions.h"
#include "db/table_desc.h"
#include "db/tables.h"
#include "qlmdb/dictionary.h"
#include "qlmdb/writer.h"
#include "tests/support/recording_presenter.h"

namespace {

constexpr int32_t kPatients = 20000;
// Ids visited in a scattered order, so that every read is a real lookup.
constexpr int32_t kStride = 7919;

struct Practice {
    // The constructor and destructor bodies both run while home exists: members are built before
    // the one and destroyed after the other, so the table and session are closed first.
    daybrook::testing::TempSuiteHome home;
    size_t recordLength = qlmdb::TableByNumber(PatientTable.firstKeyNo)->recordLength;

    Practice() {
        const std::string folder = home.path() + "/data";
        qlmdb::CreateDatabase(folder);
        std::vector<std::byte> records(recordLength * kPatients);
        for (int32_t id = 0; id < kPatients; ++id) {
            // Each record is zero except for its first four bytes, which hold the id. Ids run from
            // 0 to 19999 in ascending order, so every id that RunReads computes has a record.
            std::memcpy(records.data() + recordLength * static_cast<size_t>(id), &id, sizeof id);
        }
        qlmdb::Writer(folder).BulkLoad(PatientTable.firstKeyNo, records);
        if (InitDatabase() != 1 || OpenTable(PatientTable) != 1) {
            throw std::runtime_error("the practice did not open");
        }
    }
    ~Practice() {
        CloseTable(PatientTable);
        DbEndSession();
    }
};

Practice& ThePractice() {
    // The first benchmark to call this pays for the load. The later ones share the same open
    // table, which is closed at program exit.
    static Practice practice;
    return practice;
}

template <class Read>
void RunReads(benchmark::State& state, Read read) {
    // Fetched before the loop, because timing starts with the first iteration and the load must
    // stay out of it.
    Practice& practice = ThePractice();
    std::vector<std::byte> record(practice.recordLength);
    int32_t id = 0;
    for (auto _ : state) {
        // 7919 and 20000 share no factor, so all ids are visited before one repeats: 7919, 15838,
        // then 23757 % 20000 = 3757.
        id = (id + kStride) % kPatients;
        if (read(id, record.data()) != 0) {
            state.SkipWithError("a patient was not read");
            break;
        }
        benchmark::DoNotOptimize(record.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_XrbFindRec(benchmark::State& state) {
    RunReads(state, [](int32_t id, std::byte* record) {
        const XRB_FILE file = dbLayer.fileHandles[PatientTable.fileNo];
        XRB_FindRec(file, kPatientIdKey, &id, record);
        // The result is asked for separately so that 0 means success, as RunReads expects of all
        // three readers. This second call is part of the timed bare path.
        return XRB_GetLastResultNum(dbLayer.session);
    });
}

void BM_DbFindRecord(benchmark::State& state) {
    RunReads(state, [](int32_t id, std::byte* record) {
        return DbFindRecord(kPatientIdKey, &id, record);
    });
}

void BM_ReadRecordByKey(benchmark::State& state) {
    RunReads(state, [](int32_t id, std::byte* record) {
        return ReadRecordByKey(nullptr, PatientTable, kPatientIdKey, &id, 4, record);
    });
}

BENCHMARK(BM_XrbFindRec);
BENCHMARK(BM_DbFindRecord);
BENCHMARK(BM_ReadRecordByKey);

}  // namespace

BENCHMARK_MAIN();

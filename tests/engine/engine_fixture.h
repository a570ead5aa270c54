// The fixture of the engine's tests: a new database (in a temporary folder, or on the test
// run's server), a writer on it, and sessions that are ended (and fault rules removed) after
// each test. EngineTest runs each test on both backends; LmdbEngineTest on the folder only.
#ifndef DAYBROOK_TESTS_ENGINE_FIXTURE_H
#define DAYBROOK_TESTS_ENGINE_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine_test_support.h"
#include "qlmdb/faults.h"
#include "qlmdb/writer.h"
#include "qlmdb32.h"

namespace daybrook::testing::engine {

class EngineFixture : public ::testing::Test {
  protected:
    explicit EngineFixture(Backend backend) : dir(backend) {}
    void SetUp() override {
        qlmdb::CreateDatabase(dir.db());
        writer = std::make_unique<qlmdb::Writer>(dir.db());
    }
    void TearDown() override {
        qlmdb::faults::Reset();
        for (XRB_SESSION s : sessions) {
            XRB_EndSession(s);
        }
    }

    // Makes the database ready and starts a session on it.
    XRB_SESSION Session() {
        EXPECT_EQ(XRB_InitDataBase(dir.db().c_str()), XRB_INIT_READY);
        const XRB_SESSION s = XRB_StartSession(1);
        EXPECT_NE(s, 0);
        sessions.push_back(s);
        return s;
    }
    XRB_FILE Open(XRB_SESSION s, int16_t tableNo) {
        const XRB_FILE f = XRB_OpenFile(s, tableNo);
        EXPECT_NE(f, 0u) << "table " << tableNo;
        return f;
    }
    void Add(const Record& r, int16_t tableNo) { writer->Add(tableNo, r.Bytes()); }
    // Patients 1 to `count`, named PatientName(id), in one bulk load (FilledPatient when
    // `filled`); their bytes in all.
    size_t LoadPatients(int32_t count, bool filled = false) {
        std::vector<std::byte> records;
        for (int32_t id = 1; id <= count; ++id) {
            const Record r =
                filled ? FilledPatient(id, PatientName(id)) : Patient(id, PatientName(id));
            records.insert(records.end(), r.Bytes().begin(), r.Bytes().end());
        }
        writer->BulkLoad(19, qlmdb::RecordBytes(records.data(), records.size()));
        return records.size();
    }

    // The values of `field` of every record of the set, read to its end; the set's status
    // at the end goes to `endStatus`.
    std::vector<int64_t> Walk(XRB_SESSION s, XRB_FILE f, int16_t keyNo, const void* value,
                              int16_t length, std::string_view field, int16_t tableNo) {
        const qlmdb::Table& table = *qlmdb::TableByNumber(tableNo);
        std::vector<std::byte> record(table.recordLength);
        std::vector<int64_t> seen;
        XRB_SET set = XRB_StartSet(f, keyNo, 0, value, record.data(), length);
        if (set == 0) {
            endStatus = XRB_GetLastErrorNum(s);
            return seen;
        }
        do {
            seen.push_back(Record::IntOf(table, record.data(), field));
        } while (XRB_NextRecInSet(set, record.data()) != 0);
        endStatus = XRB_GetLastErrorNum(s);
        XRB_EndSet(set);
        return seen;
    }

    PracticeLocation dir;
    std::unique_ptr<qlmdb::Writer> writer;
    std::vector<XRB_SESSION> sessions;
    int16_t endStatus = -1;
};

class EngineTest : public EngineFixture, public ::testing::WithParamInterface<Backend> {
  protected:
    EngineTest() : EngineFixture(GetParam()) {}
};

class LmdbEngineTest : public EngineFixture {
  protected:
    LmdbEngineTest() : EngineFixture(Backend::Lmdb) {}
};

}  // namespace daybrook::testing::engine

#endif

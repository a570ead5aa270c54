// Reads the engine keeps from one snapshot to the next call: a record read before must still
// read busy when another module locks it, show what another process wrote since, and keep
// its value when more keys were read than are kept and after a walk let the map's pages go.
#include <cstring>
#include <vector>

#include "engine_fixture.h"

namespace {

using enginetest::EngineTest;
using enginetest::Helper;
using enginetest::LogEntry;
using enginetest::Patient;
using enginetest::Record;

TEST_F(EngineTest, ARecordReadBeforeReadsBusyWhileAnotherProcessLocksIt) {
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
    Record untouched(19);
    EXPECT_EQ(XRB_FindRec(f, 20, &two, untouched.data()), XRB_BUSY);
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_BUSY);
    EXPECT_EQ(untouched.GetText("lastName"), "");  // a busy record is not delivered
    EXPECT_EQ(XRB_FindRec(f, 20, &three, buffer.data()), XRB_OK);

    locker.Kill();
    ASSERT_EQ(XRB_FindRec(f, 20, &two, buffer.data()), XRB_OK);
    EXPECT_EQ(buffer.GetText("lastName"), "Hazel");
}

TEST_F(EngineTest, ReadsShowWhatAnotherProcessWroteSinceTheyWereMade) {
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

// More accounts than the engine keeps (it starts over when full), and more than the part of
// the map a walk may leave resident: every read must still give its own record.
TEST_F(EngineTest, ManyRecordsReadAroundALongWalkKeepTheirValues) {
    constexpr int32_t kAccounts = 140000;
    const qlmdb::Table& table = *qlmdb::TableByNumber(70);
    std::vector<std::byte> records(static_cast<size_t>(kAccounts) * table.recordLength);
    for (int32_t id = 1; id <= kAccounts; ++id) {
        Record account(70);
        account.Int("guarantorId", id).Int("billingType", id % 250);
        std::memcpy(records.data() + static_cast<size_t>(id - 1) * table.recordLength,
                    account.data(), table.recordLength);
    }
    writer->BulkLoad(70, qlmdb::RecordBytes(records.data(), records.size()));

    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 70);
    Record buffer(70);
    auto expectAccount = [&](int32_t id) {
        ASSERT_EQ(XRB_FindRec(f, 71, &id, buffer.data()), XRB_OK) << id;
        ASSERT_EQ(buffer.GetInt("guarantorId"), id);
        ASSERT_EQ(buffer.GetInt("billingType"), id % 250);
    };
    for (int32_t id = 1; id <= kAccounts; id += 997) {
        expectAccount(id);
    }
    XRB_SET set = XRB_StartSet(f, 71, 0, nullptr, buffer.data(), 0);
    ASSERT_NE(set, 0u);
    int32_t walked = 1;
    while (XRB_NextRecInSet(set, buffer.data()) != 0) {
        ++walked;
        ASSERT_EQ(buffer.GetInt("guarantorId"), walked);
    }
    EXPECT_EQ(walked, kAccounts);
    EXPECT_EQ(XRB_GetLastErrorNum(s), XRB_NO_RECORD);
    for (int round = 0; round < 2; ++round) {
        for (int32_t id = 1 + round; id <= kAccounts; id += 1 + round) {
            expectAccount(id);
        }
    }
    const int32_t none = kAccounts + 1;
    EXPECT_EQ(XRB_FindRec(f, 71, &none, buffer.data()), XRB_NO_RECORD);
}

}  // namespace

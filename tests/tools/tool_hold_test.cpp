// daybrook-db hold and lock as the other modules of the suite: while they run, the engine
// refuses access mode 1 or answers busy (42) for the locked record; once they are killed,
// their hold and lock are gone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdint>
#include <vector>

#include "qlmdb32.h"
#include "tool_process.h"

namespace daybrook::testing::tools {
namespace {

class HoldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(RunTool({"create", db_}).status, 0);
        ASSERT_EQ(RunTool({"import", db_, "Patient",
                           folder_.Write("p.csv", "patientId,lastName\n1,A\n2,B\n")})
                      .status,
                  0);
        ASSERT_EQ(RunTool({"import", db_, "Definition",
                           folder_.Write("d.csv", "defType,defNumber,defText\n6,2,Check\n")})
                      .status,
                  0);
        ASSERT_EQ(XRB_InitDataBase(db_.c_str()), XRB_INIT_READY);
    }

    // The last result of access mode 1 in a fresh session.
    int AccessModeResult() {
        const XRB_SESSION session = XRB_StartSession(1);
        XRB_SetAccessMode(session, 1);
        const int result = XRB_GetLastResultNum(session);
        XRB_EndSession(session);
        return result;
    }

    // The last result of reading the record of a key (in record layout).
    int ReadResult(std::int16_t table, std::int16_t key, const void* value) {
        const XRB_SESSION session = XRB_StartSession(1);
        const XRB_FILE file = XRB_OpenFile(session, table);
        std::vector<std::byte> record(700);
        XRB_FindRec(file, key, value, record.data());
        const int result = XRB_GetLastResultNum(session);
        XRB_CloseFile(file);
        XRB_EndSession(session);
        return result;
    }

    TempFolder folder_;
    std::string db_ = folder_ / "db";
};

TEST_F(HoldTest, HoldRefusesAccessUntilKilled) {
    EXPECT_EQ(AccessModeResult(), XRB_OK);
    BackgroundTool hold({"hold", db_});
    ASSERT_NE(hold.ReadLine(), "");
    EXPECT_NE(AccessModeResult(), XRB_OK);
    // A second module cannot take the hold meanwhile.
    const ToolResult second = RunTool({"hold", db_});
    EXPECT_NE(second.status, 0);
    EXPECT_EQ(second.err.back(), '\n');
    hold.Stop(SIGKILL);
    EXPECT_EQ(AccessModeResult(), XRB_OK);
}

TEST_F(HoldTest, InterruptReleasesTheHoldWithSuccess) {
    BackgroundTool hold({"hold", db_});
    ASSERT_NE(hold.ReadLine(), "");
    const int status = hold.Stop(SIGINT);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(AccessModeResult(), XRB_OK);
}

TEST_F(HoldTest, LockMakesOneRecordBusyUntilKilled) {
    const std::int32_t one = 1, two = 2;
    BackgroundTool lock({"lock", db_, "Patient", "patientId=2"});
    ASSERT_NE(lock.ReadLine(), "");
    EXPECT_EQ(ReadResult(19, 20, &two), XRB_BUSY);
    EXPECT_EQ(ReadResult(19, 20, &one), XRB_OK);
    lock.Stop(SIGKILL);
    EXPECT_EQ(ReadResult(19, 20, &two), XRB_OK);
}

TEST_F(HoldTest, LockTakesAKeyOfSeveralFields) {
    const std::uint8_t check[2] = {6, 2};
    BackgroundTool lock({"lock", db_, "Definition", "defNumber=2", "defType=6"});
    ASSERT_NE(lock.ReadLine(), "");
    EXPECT_EQ(ReadResult(44, 45, check), XRB_BUSY);
}

TEST_F(HoldTest, LockRefusesWhatNamesNoRecord) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"lock", db_, "Patient", "patientId=9"},
          {"lock", db_, "Patient", "lastName=A"},
          {"lock", db_, "Patient", "patientId=x"},
          {"lock", db_, "Definition", "defType=6"},
          {"lock", db_, "Nope", "a=1"}}) {
        const ToolResult result = RunTool(args);
        EXPECT_NE(result.status, 0) << args[3];
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

}  // namespace
}  // namespace daybrook::testing::tools

// A load killed while it puts its new database in the folder: before the database file is in
// place every program refuses the folder and says what to do, after it every program reads
// the whole database; the next load leaves no staging folder of the dead process.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corvane/users.h"
#include "qlm32.h"
#include "qlmdb32.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_suite_home.h"
#include "tests/support/test_files.h"

namespace daybrook::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTables = {"Account", "Coverage", "Definition", "InsPlan",
                                          "Patient", "ProcCode", "ProcLog"};

// The state letter of a process in /proc ('T' while it is stopped); ' ' when it is gone.
char StateOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() ? ' ' : line[end + 2];
}

// Every table of the database in folder as CSV, or what the tool said when it refused.
std::string Exported(const std::string& folder) {
    std::string all;
    for (const std::string& table : kTables) {
        const ProcessResult result =
            RunProcess({BinaryPath("daybrook-db"), "export", folder, table});
        all += result.status == 0 ? result.out : result.err;
    }
    return all;
}

std::vector<std::string> StagingFoldersIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".filling-", 0) == 0 || name.rfind(".packing-", 0) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

struct Stop {
    const char* point;
    bool whole;  // whether the database file was in place when the load died
};

class LoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.WriteProfile();
        corvane::AddUser("clerk", {QLM_RIGHT_UTILITIES}, "secret");
    }

    ProcessResult Load(const std::vector<std::string>& environment = {}) {
        return RunProcess({BinaryPath("daybrook-db"), "load", data_, practice_}, "", environment);
    }
    ProcessResult Report() {
        return RunProcess({BinaryPath("daybrook-report"), "--user", "clerk", "--kind", "all",
                           "--from", "03/01/2024", "--to", "03/04/2024"},
                          "secret\n");
    }

    TempSuiteHome home_;
    const std::string data_ = home_.path() + "/data";
    const std::string practice_ = SourceFolder() + "/tests/fixtures/practice";
};

class CutShortLoad : public LoadTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(CutShortLoad, EveryProgramRefusesTheFolderOrReadsTheWholeDatabase) {
    const std::string whole = home_.path() + "/whole";
    ASSERT_EQ(RunProcess({BinaryPath("daybrook-db"), "load", whole, practice_}).status, 0);
    {
        BackgroundProcess load({BinaryPath("daybrook-db"), "load", data_, practice_},
                               {std::string("QLMDB_STOP_AT=") + GetParam().point});
        ASSERT_TRUE(Eventually([&] { return StateOf(load.pid()) == 'T'; }));
        load.Stop(SIGKILL);
    }
    const ProcessResult check = RunProcess({BinaryPath("daybrook-db"), "check", data_});
    const ProcessResult report = Report();
    const int16_t init = XRB_InitDataBase(data_.c_str());
    char reason[256] = {};
    XRB_GetLastReasonText(reason, sizeof reason);
    if (GetParam().whole) {
        EXPECT_EQ(check.status, 0) << check.err;
        EXPECT_EQ(Exported(data_), Exported(whole));
        EXPECT_EQ(report.status, 0) << report.err;
        EXPECT_EQ(init, XRB_INIT_READY);
    } else {
        const std::string said = data_ + " was not completed: remove it and run load again";
        EXPECT_EQ(check.status, 1);
        EXPECT_NE(check.err.find(said), std::string::npos) << check.err;
        EXPECT_NE(Exported(data_).find(said), std::string::npos);
        EXPECT_EQ(report.status, 4);
        EXPECT_NE(report.err.find(said), std::string::npos) << report.err;
        EXPECT_EQ(init, XRB_INIT_FOREIGN);
        EXPECT_EQ(reason, said);
    }

    // The next load takes the folder as empty, or refuses the records it holds already.
    EXPECT_EQ(Load().status == 0, !GetParam().whole);
    EXPECT_EQ(StagingFoldersIn(data_), std::vector<std::string>{});
    EXPECT_EQ(Exported(data_), Exported(whole));
}

INSTANTIATE_TEST_SUITE_P(Points, CutShortLoad,
                         ::testing::Values(Stop{"packing", false}, Stop{"renaming", false},
                                           Stop{"renamed", true}),
                         [](const auto& info) { return std::string(info.param.point); });

TEST_F(LoadTest, LeavesTheStagingFoldersOfALiveLoadAlone) {
    BackgroundProcess running({BinaryPath("daybrook-db"), "load", data_, practice_},
                              {"QLMDB_STOP_AT=packing"});
    ASSERT_TRUE(Eventually([&] { return StateOf(running.pid()) == 'T'; }));
    const std::vector<std::string> staging = StagingFoldersIn(data_);
    ASSERT_EQ(staging.size(), 2u);
    // A second load fills a folder of its own beside them, and leaves them be.
    EXPECT_EQ(Load().status, 0);
    EXPECT_EQ(StagingFoldersIn(data_), staging);
    EXPECT_EQ(RunProcess({BinaryPath("daybrook-db"), "check", data_}).status, 0);
}

}  // namespace
}  // namespace daybrook::testing

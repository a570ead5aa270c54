// The report through the server backend: the small practice loaded into a database of the
// test run's server with daybrook-db, DataPath naming it, and the batch tool's reports
// byte for byte those of the LMDB folder.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "corvane/users.h"
#include "qlm32.h"
#include "qlmdb/holds.h"
#include "tests/support/child_process.h"
#include "tests/support/pg_server.h"
#include "tests/support/temp_suite_home.h"
#include "tests/support/test_files.h"

namespace {

using daybrook::testing::BinaryPath;
using daybrook::testing::ReadFile;
using daybrook::testing::RunProcess;
using daybrook::testing::SourceFolder;

class ServerReport : public ::testing::Test {
  protected:
    // The profile must name the new database before the suite's code looks up DataPath. A failed
    // load ends SetUp with a fatal failure, and the test body is then skipped.
    void SetUp() override {
        uri_ = daybrook::testing::NewServerDatabase();
        home_.WriteProfile("[GENERAL]\nDataPath=" + uri_ + "\n");
        const auto load = RunProcess(
            {BinaryPath("daybrook-db"), "load", uri_, SourceFolder() + "/tests/fixtures/practice"});
        ASSERT_EQ(load.status, 0) << load.err;
        // The batch tool signs in as this user, so the name and password must match those that
        // Report passes.
        corvane::AddUser("clerk", {QLM_RIGHT_UTILITIES}, "secret");
    }
    // Runs the tool as a separate process and returns its exit status. The words are split at
    // white space, so an argument with a space in it cannot be passed this way; the output path is
    // added whole for that reason.
    int Report(const std::string& arguments) {
        std::vector<std::string> argv{BinaryPath("daybrook-report"), "--user", "clerk", "--out",
                                      home_.path() + "/report.txt"};
        std::istringstream words(arguments);
        for (std::string word; words >> word;) {
            argv.push_back(word);
        }
        const auto result = RunProcess(argv, "secret\n");
        // Kept for the failure messages of the tests, which would otherwise show a bare status.
        stderr_ = result.err;
        return result.status;
    }
    std::string Written() const { return ReadFile(home_.path() + "/report.txt"); }
    static std::string Expected(const std::string& name) {
        return ReadFile(SourceFolder() + "/tests/fixtures/expected/" + name);
    }

    daybrook::testing::TempSuiteHome home_;
    std::string uri_;
    std::string stderr_;
};

TEST_F(ServerReport, WritesTheReportsOfTheFolderByteForByte) {
    // These are the expected files that the folder runs are compared with, so both backends answer
    // to the same bytes. The date options mix MM/DD/YYYY and YYYY-MM-DD on purpose of coverage:
    // both forms must be read alike.
    const struct {
        const char* arguments;
        const char* expected;
    } cases[] = {
        {"--kind all --from 03/01/2024 --to 2024-03-04", "all_by_entry_date.txt"},
        {"--kind ledger --insurance --from 03/01/2024 --to 2024-03-04",
         "ledger_with_insurance.txt"},
        {"--by procedure --from-provider DR2 --to-provider DR2 --kind all --from 02/28/2024 "
         "--to 03/10/2024",
         "dr2_by_procedure_date.txt"},
    };
    for (const auto& c : cases) {
        // ASSERT, because the cases share one output path: after a failed run the file of the case
        // before could still be there to be compared.
        ASSERT_EQ(Report(c.arguments), 0) << c.arguments << ": " << stderr_;
        EXPECT_EQ(Written(), Expected(c.expected)) << c.arguments;
    }
}

TEST_F(ServerReport, StopsWhileAnotherModuleHoldsTheServerDatabase) {
    {
        // The hold lasts to the end of the block. Inside it the tool must give up with status 4,
        // and the same command must succeed once the hold is released.
        const qlmdb::DatabaseHold hold(uri_);
        EXPECT_EQ(Report("--kind all --from 03/01/2024 --to 2024-03-04"), 4);
    }
    EXPECT_EQ(Report("--kind all --from 03/01/2024 --to 2024-03-04"), 0) << stderr_;
}

TEST_F(ServerReport, TablesReadAsSqlColumnsAndExportAsLoaded) {
    // What SQL tools see: the dictionary's fields as typed columns.
    const auto query = RunProcess({"/usr/bin/psql", "-XAtq", uri_, "-c",
                                   "SELECT count(*) FROM \"ProcLog\" WHERE \"entryDate\" "
                                   "BETWEEN '2024-03-01' AND '2024-03-04'"});
    ASSERT_EQ(query.status, 0) << query.err;
    // BETWEEN includes both ends, so this is the range of the first report, and 29 is the number
    // of records the folder run reads for it. The psql options leave just the bare value and a
    // line end.
    EXPECT_EQ(query.out, "29\n");
    const auto exported = RunProcess({BinaryPath("daybrook-db"), "export", uri_, "Patient"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::string lines = exported.out;  // the export ends its lines with CRLF
    std::erase(lines, '\r');
    // Loading and exporting must give back the fixture as it was, with the same header, columns,
    // row order and spelling of values.
    EXPECT_EQ(lines, ReadFile(SourceFolder() + "/tests/fixtures/practice/Patient.csv"));
}

}  // namespace

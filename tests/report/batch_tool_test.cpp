// The batch front end as a user runs it: its exit statuses, its messages, and the report it
// writes over the small practice.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "corvane/testing/child_process.h"
#include "corvane/users.h"
#include "practice_fixture.h"
#include "qlmdb/holds.h"

namespace {

using corvane::testing::ReadFile;
using report_test::PracticeTest;

// Each test starts the built program as a child process and judges it by its exit status, its two
// output streams and the report file. Run keeps the streams of the latest run only, so a message
// has to be checked before the next call.
class BatchTool : public PracticeTest {
  protected:
    void SetUp() override {
        PracticeTest::SetUp();
        // The clerk holds the right to utilities and the guest does not, which lets a test tell a
        // refused right from a wrong password.
        corvane::AddUser("clerk", {QLM_RIGHT_UTILITIES}, "secret");
        corvane::AddUser("guest", {1}, "guest");
    }
    // Runs the tool with arguments (split at blanks), the password as its standard input;
    // returns the exit status.
    int Run(const std::string& arguments, const std::string& password = "secret") {
        std::vector<std::string> argv{corvane::testing::BinaryPath("daybrook-report")};
        std::istringstream words(arguments);
        // Quotes have no effect here, so an argument with a blank in it, such as a path, would be
        // split in two.
        for (std::string word; words >> word;) {
            argv.push_back(word);
        }
        const corvane::testing::ProcessResult result =
            corvane::testing::RunProcess(argv, password + "\n");
        stdout_ = result.out;
        stderr_ = result.err;
        return result.status;
    }
    std::string stdout_;
    std::string stderr_;
};

// Uses both accepted date forms. Both ends count: 1 to 4 March gives the four days read in the
// summary line.
constexpr const char* kRange = "--from 03/01/2024 --to 2024-03-04";

TEST_F(BatchTool, WritesTheSameReportAsTheProgram) {
    EXPECT_EQ(Run(std::string("--user clerk --kind all ") + kRange), 0) << stderr_;
    EXPECT_EQ(ReportText(), Expected("all_by_entry_date.txt"));
    EXPECT_EQ(stdout_, "Days read 4, records read 29, rows written 29: " + outputPath_ + "\n");

    const std::string path = home_.path() + "/mine.txt";
    EXPECT_EQ(
        Run(std::string("--user clerk --kind ledger --insurance --out ") + path + " " + kRange), 0)
        << stderr_;
    EXPECT_EQ(ReadFile(path), Expected("ledger_with_insurance.txt"));
    // The same provider at both ends narrows the report to that one.
    EXPECT_EQ(Run("--user clerk --by procedure --from-provider DR2 --to-provider DR2 --kind all "
                  "--from 02/28/2024 --to 03/10/2024"),
              0);
    EXPECT_EQ(ReportText(), Expected("dr2_by_procedure_date.txt"));
}

// The report has to be still empty after each case, so the run that succeeds comes last. That run
// depends on the comparison: by character code 'a' (97) is above 'B' (66) and would be refused,
// without case it is below.
TEST_F(BatchTool, RefusesBadOptionsWithStatusTwo) {
    struct Case {
        std::string arguments;
        std::string said;  // part of what stderr says
    };
    // 30 February has the right form but is no day, while 2024/03/01 fails on its form. The output
    // path is 5 + 290 = 295 characters long, over the 287 named in the message.
    const Case cases[] = {
        {"--from 03/05/2024 --to 03/04/2024", "Invalid Date Range"},
        {"--from 02/30/2024 --to 03/04/2024", "real day"},
        {"--from 2024/03/01 --to 03/04/2024", "MM/DD/YYYY"},
        {"--from-provider b --to-provider A " + std::string(kRange), "greater than the last"},
        {"--from-billing 5 --to-billing 3 " + std::string(kRange), "greater than the last"},
        {"--from-provider ABCDE " + std::string(kRange), "1 to 4 characters"},
        {"--kind all --insurance " + std::string(kRange), "--insurance"},
        {"--kind everything " + std::string(kRange), "--kind"},
        {"--out /tmp/" + std::string(290, 'x') + " " + kRange, "287"},
        {"--from 03/01/2024", "--to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run("--user clerk " + c.arguments), 2);
        EXPECT_NE(stderr_.find(c.said), std::string::npos) << stderr_;
        EXPECT_EQ(ReportText(), "");
    }
    // The providers compare without letter case, as in the dialog.
    EXPECT_EQ(Run("--user clerk --from-provider a --to-provider B " + std::string(kRange)), 0);
}

// Both refusals end with 3. At the check stderr_ holds the second run's text, so the message about
// utilities is the guest's, whose password is right.
TEST_F(BatchTool, RefusesASignOnWithoutPasswordOrRightWithStatusThree) {
    EXPECT_EQ(Run(std::string("--user clerk ") + kRange, "wrong"), 3);
    EXPECT_EQ(Run(std::string("--user guest ") + kRange, "guest"), 3);
    EXPECT_NE(stderr_.find("may not run utilities"), std::string::npos) << stderr_;
    EXPECT_EQ(ReportText(), "");
}

TEST_F(BatchTool, StopsWithStatusFourWhileAnotherModuleHoldsTheDatabase) {
    // Lives until the end of the test, so the hold is in force while the tool runs.
    const qlmdb::DatabaseHold hold(home_.path() + "/data");
    EXPECT_EQ(Run(std::string("--user clerk ") + kRange), 4);
    EXPECT_NE(stderr_.find("cannot run"), std::string::npos) << stderr_;
    EXPECT_EQ(ReportText(), "");
}

TEST_F(BatchTool, StopsWithStatusFourWithoutADatabase) {
    home_.WriteProfile("[GENERAL]\nDataPath=" + home_.path() + "/nowhere\n");
    EXPECT_EQ(Run(std::string("--user clerk ") + kRange), 4);
}

TEST_F(BatchTool, SaysWhyWhenTheDatabaseFileCannotBeUsed) {
    struct Case {
        const char* name;
        std::string content;
        const char* said;  // part of what stderr says
    };
    // The cut-short content is read while this table is built, before the loop overwrites
    // data.mdb; read later, it would come from a file already spoiled.
    const Case cases[] = {
        {"empty", "", "data.mdb is empty"},
        {"foreign", std::string(20000, 'x'), "holds no practice database"},
        {"cut short", ReadFile(home_.path() + "/data/data.mdb").substr(0, 12288), "is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home_.WriteFile("data/data.mdb", c.content);
        EXPECT_EQ(Run(std::string("--user clerk ") + kRange), 4);
        EXPECT_NE(stderr_.find("The practice database cannot be used:"), std::string::npos)
            << stderr_;
        EXPECT_NE(stderr_.find(c.said), std::string::npos) << stderr_;
        EXPECT_EQ(ReportText(), "");
    }
}

TEST_F(BatchTool, AFailedRunEndsWithStatusFive) {
    // On Linux /dev/full can be opened but fails writes as a full disk does, which gives the write
    // error; the path in the missing folder fails earlier, at the open.
    EXPECT_EQ(Run(std::string("--user clerk --out /dev/full ") + kRange), 5);
    EXPECT_NE(stderr_.find("Cannot write [/dev/full]"), std::string::npos) << stderr_;
    EXPECT_EQ(Run(std::string("--user clerk --out ") + home_.path() + "/none/x.txt " + kRange), 5);
    EXPECT_NE(stderr_.find("Cannot open ["), std::string::npos) << stderr_;
}

TEST_F(BatchTool, HelpNamesTheExitStatuses) {
    // Help needs no user and no dates, where a run lacking --to ends with 2.
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(stdout_.find("5 the run failed"), std::string::npos) << stdout_;
}

}  // namespace

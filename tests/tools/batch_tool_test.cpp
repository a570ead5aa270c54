// The batch front end as a user runs it: its exit statuses, its messages, and the report it
// writes over the small practice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "corvane/audit.h"
#include "corvane/users.h"
#include "practice_fixture.h"
#include "qlmdb/holds.h"
#include "tests/support/child_process.h"

namespace {

using daybrook::testing::ReadFile;
using daybrook::testing::report::PracticeTest;

// Runs the built daybrook-report as a child process over the fixture's practice and judges it by
// its exit status, its two output streams and the report file. Run splits a command line into
// words and hands them to RunWith, which adds the tool's path, feeds the password through standard
// input and keeps what the tool said in stdout_ and stderr_. Each run overwrites both, so a test
// must check or copy them before it starts the next one. Tests that need another profile, database
// or file permission change them under home_ first, since the tool meets them when it starts.
class BatchTool : public PracticeTest {
  protected:
    void SetUp() override {
        PracticeTest::SetUp();
        corvane::AddUser("clerk", {QLM_RIGHT_UTILITIES}, "secret");
        // Guest has a valid password but lacks QLM_RIGHT_UTILITIES, so its sign-on can be refused
        // for the missing right alone.
        corvane::AddUser("guest", {1}, "guest");
    }
    // Runs the tool with arguments (split at blanks), the password as its standard input;
    // returns the exit status.
    int Run(const std::string& arguments, const std::string& password = "secret") {
        std::vector<std::string> words;
        std::istringstream split(arguments);
        // Splitting drops blanks and cannot yield an empty word, so an argument that is empty or
        // contains a blank must go through RunWith. The same holds for a path with a blank in it.
        for (std::string word; split >> word;) {
            words.push_back(word);
        }
        return RunWith(words, {}, password);
    }
    // Runs the tool with these arguments as they are and environment added to the test's.
    int RunWith(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment,
                const std::string& password = "secret") {
        std::vector<std::string> argv{daybrook::testing::BinaryPath("daybrook-report")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // The newline ends the password line here, so callers pass the password without one.
        const daybrook::testing::ProcessResult result =
            daybrook::testing::RunProcess(argv, password + "\n", environment);
        stdout_ = result.out;
        stderr_ = result.err;
        return result.status;
    }
    std::string stdout_;
    std::string stderr_;
};

// The two dates use different notations on purpose, so the runs that share this range exercise
// both. It covers four days, 1 to 4 March, which is the "Days read 4" expected below.
constexpr const char* kRange = "--from 03/01/2024 --to 2024-03-04";

TEST_F(BatchTool, WritesTheSameReportAsTheProgram) {
    EXPECT_EQ(Run(std::string("--user clerk --kind all ") + kRange), 0) << stderr_;
    EXPECT_EQ(ReportText(), Expected("all_by_entry_date.txt"));
    // The small practice refers to four records it does not hold: said, and exit 0.
    EXPECT_EQ(stdout_, "Days read 4, records read 29, rows written 29: " + outputPath_ +
                           "\nRows that refer to records the database does not hold: 4 (their "
                           "cells are blank)\n");

    // With --out the report goes to a file of the test's own, so it is read with ReadFile;
    // ReportText() is for the runs without --out.
    const std::string path = home_.path() + "/mine.txt";
    EXPECT_EQ(
        Run(std::string("--user clerk --kind ledger --insurance --out ") + path + " " + kRange), 0)
        << stderr_;
    EXPECT_EQ(ReadFile(path), Expected("ledger_with_insurance.txt"));
    // The same provider at both ends narrows the report to that one provider, and --by procedure
    // makes the range apply to procedure dates instead of entry dates.
    EXPECT_EQ(Run("--user clerk --by procedure --from-provider DR2 --to-provider DR2 --kind all "
                  "--from 02/28/2024 --to 03/10/2024"),
              0);
    EXPECT_EQ(ReportText(), Expected("dr2_by_procedure_date.txt"));
}

// The first run, with four-digit years, supplies the reference text. The second names the same two
// days as " 3/1/24" and "030424"; it needs RunWith because Run would lose the leading blank.
// CORVANE_TODAY is fixed so that the century chosen for "24" does not depend on the day the test
// runs.
TEST_F(BatchTool, TakesTheDatesAsTheDialogDoes) {
    ASSERT_EQ(Run(std::string("--user clerk --kind all ") + kRange), 0) << stderr_;
    const std::string expected = ReportText();
    // Two-digit years get their century from today's window, as in the dialog's fields.
    EXPECT_EQ(RunWith({"--user", "clerk", "--kind", "all", "--from", " 3/1/24", "--to", "030424"},
                      {"CORVANE_TODAY=2024-05-17"}),
              0)
        << stderr_;
    EXPECT_EQ(ReportText(), expected);
}

// Each refusal must give status 2, name its reason and leave no report. The closing run is the
// counterpart that must succeed: by byte value 'a' (97) comes after 'B' (66), so a to B passes as
// a range only when letter case is ignored.
TEST_F(BatchTool, RefusesBadOptionsWithStatusTwo) {
    struct Case {
        std::string arguments;
        std::string said;  // part of what stderr says
    };
    // Some cases sit just past a limit. 2023 is no leap year, so its 29 February is refused. The
    // first escaped provider is five UTF-8 characters of three bytes each, one character over the
    // limit of four; the second is a single character, short enough but outside Windows-1252. The
    // --out path is 5 + 290 = 295 characters long, above the 287 the message must mention.
    const Case cases[] = {
        {"--from 03/05/2024 --to 03/04/2024", "Invalid Date Range"},
        {"--from 02/30/2024 --to 03/04/2024", "This is not a valid date."},
        {"--from 2024/03/01 --to 03/04/2024", "This is not a valid date."},
        {"--from 2023-02-29 --to 03/04/2024", "This is not a valid date."},
        {"--from-provider b --to-provider A " + std::string(kRange), "greater than the last"},
        {"--from-billing 5 --to-billing 3 " + std::string(kRange), "greater than the last"},
        {"--from-provider ABCDE " + std::string(kRange), "1 to 4 characters"},
        {"--from-provider \xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac " +
             std::string(kRange),
         "1 to 4 characters"},
        {"--from-provider \xe4\xb8\xad " + std::string(kRange), "Windows-1252"},
        {"--kind all --insurance " + std::string(kRange), "--insurance"},
        {"--kind everything " + std::string(kRange), "--kind"},
        {"--out /tmp/" + std::string(290, 'x') + " " + kRange, "287"},
        {"--from 03/01/2024", "--to"},
        {"--range last-week --from 03/01/2024", "excludes --range"},
        {"--range soon", "--range must be today, yesterday"},
        {"--range last-0-days", "last-N-days"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run("--user clerk " + c.arguments), 2);
        EXPECT_NE(stderr_.find(c.said), std::string::npos) << stderr_;
        EXPECT_EQ(ReportText(), "");
    }
    // The empty date goes through RunWith, because Run's splitting would drop it and leave --from
    // to take --to as its value.
    EXPECT_EQ(RunWith({"--user", "clerk", "--from", "", "--to", "03/04/2024"}, {}), 2);
    EXPECT_NE(stderr_.find("Please enter a date."), std::string::npos) << stderr_;
    // The providers compare without letter case, as in the dialog.
    EXPECT_EQ(Run("--user clerk --from-provider a --to-provider B " + std::string(kRange)), 0);
}

TEST_F(BatchTool, RefusesASignOnWithoutPasswordOrRightWithStatusThree) {
    EXPECT_EQ(Run(std::string("--user clerk ") + kRange, "wrong"), 3);
    // Copied now, because the guest's run below replaces stderr_.
    const std::string wrongPassword = stderr_;
    EXPECT_EQ(Run(std::string("--user guest ") + kRange, "guest"), 3);
    // One text for both: a refusal never confirms that a guessed password was right.
    EXPECT_EQ(stderr_, wrongPassword);
    EXPECT_NE(stderr_.find("sign-on refused"), std::string::npos) << stderr_;
    EXPECT_EQ(ReportText(), "");
}

TEST_F(BatchTool, StopsWithStatusFourWhileAnotherModuleHoldsTheDatabase) {
    // The test process itself plays the other module. The hold must outlive the run, so it stays a
    // named local until the end of the test.
    const qlmdb::DatabaseHold hold(home_.path() + "/data");
    EXPECT_EQ(Run(std::string("--user clerk ") + kRange), 4);
    EXPECT_NE(stderr_.find("cannot run"), std::string::npos) << stderr_;
    EXPECT_EQ(ReportText(), "");
}

TEST_F(BatchTool, StopsWithStatusFourWithoutADatabase) {
    // Nothing creates this folder, so the data path leads nowhere while the rest of the suite
    // folder stays usable.
    home_.WriteProfile("[GENERAL]\nDataPath=" + home_.path() + "/nowhere\n");
    EXPECT_EQ(Run(std::string("--user clerk ") + kRange), 4);
}

TEST_F(BatchTool, SaysWhyWhenTheDatabaseFileCannotBeUsed) {
    struct Case {
        const char* name;
        std::string content;
        const char* said;  // part of what stderr says
    };
    // The array is built before the loop overwrites data.mdb, so the last case still gets the
    // first 12288 bytes of the fixture's real database. Reading the file inside the loop would
    // pick up the previous case's content.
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

// Two ways to fail on the output: the report outgrows the file size limit, then its folder does
// not exist. The inner block lifts the limit before the second run, so that run fails for the
// missing folder and not for the size.
TEST_F(BatchTool, AFailedRunEndsWithStatusFive) {
    {
        // Room for the audit trail's two entries, not for the whole report.
        const daybrook::testing::FileSizeLimit fullDisk(1000);
        EXPECT_EQ(Run(std::string("--user clerk ") + kRange), 5);
    }
    EXPECT_NE(stderr_.find("Cannot write [" + outputPath_ + "]"), std::string::npos) << stderr_;
    // The part written before the failure must not be left under the report's name.
    EXPECT_EQ(ReportText(), "");
    const std::string missing = home_.path() + "/none/x.txt";
    EXPECT_EQ(Run("--user clerk --out " + missing + " " + kRange), 5);
    EXPECT_NE(stderr_.find("Cannot open [" + missing + "]\nNo such file or directory\n"),
              std::string::npos)
        << stderr_;
}

TEST_F(BatchTool, AnOutputThatIsNoRegularFileIsRefusedAtOnce) {
    // A FIFO nobody reads would hang the run, or take the report into nothing.
    const std::string fifo = home_.path() + "/export/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Run("--user clerk --out " + fifo + " " + kRange), 5);
    EXPECT_NE(stderr_.find("Cannot open [" + fifo + "]\nIt is not a regular file"),
              std::string::npos)
        << stderr_;
    // lstat looks at the name itself without following a link, so this shows that the FIFO is
    // still there and was not replaced by a regular file.
    struct stat info {};
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(BatchTool, TheSuitesOwnFilesAreNoReportsName) {
    ASSERT_EQ(Run(std::string("--user clerk ") + kRange), 0);  // the trail and users exist
    const std::string home = home_.path();
    // A hard link gives the trail a second name in the export folder, which comparing paths would
    // not reveal. link needs an existing file, hence the run above.
    ASSERT_EQ(link((home + "/audit.jsonl").c_str(), (home + "/export/trail.txt").c_str()), 0);
    struct Case {
        std::string out;
        const char* reason;
    };
    // The cases reach protected files by their plain names, by a roundabout spelling
    // ("/./export/../") and by the hard link. The last one names a file that is not there yet:
    // lying in the database's folder is reason enough.
    const Case cases[] = {
        {home + "/audit.jsonl", "It is one of the suite's own files"},
        {home + "/users", "It is one of the suite's own files"},
        {home + "/users.lock", "It is one of the suite's own files"},
        {home + "/CORVANE.INI", "It is one of the suite's own files"},
        {home + "/./export/../CORVANE.INI", "It is one of the suite's own files"},
        {home + "/export/trail.txt", "It is one of the suite's own files"},  // a hard link
        {home + "/data/data.mdb", "It lies in the practice database's folder"},
        {home + "/data/report.txt", "It lies in the practice database's folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string before = ReadFile(c.out);
        EXPECT_EQ(Run("--user clerk --out " + c.out + " " + kRange), 5);
        EXPECT_NE(stderr_.find("Cannot open [" + c.out + "]\n" + c.reason), std::string::npos)
            << stderr_;
        // Not replaced: what it held stays (the trail gets the refused run's entries).
        EXPECT_EQ(ReadFile(c.out).compare(0, before.size(), before), 0);
    }
    // Checks the trail after the refused runs have appended to it, since the prefix comparison
    // above says nothing about the entries that were added.
    EXPECT_TRUE(corvane::VerifyAuditFile().intact);
}

TEST_F(BatchTool, ControlCharactersOfPathsAndOptionsAreEscapedInItsMessages) {
    const std::vector<std::vector<std::string>> runs = {
        // A path the run refuses, an option the checks refuse, one the parser refuses.
        {"--user", "clerk", "--out", "/nowhere/\x1B[2Jx\ty.txt", "--from", "03/01/2024", "--to",
         "03/04/2024"},
        {"--user", "clerk", "--from-provider", "\x1B]0;x\x07", "--from", "03/01/2024", "--to",
         "03/04/2024"},
        {"--user", "clerk", "--kind", "\x1B[31m", "--from", "03/01/2024", "--to", "03/04/2024"},
    };
    // The loop variable must stay a reference: the check for the first run compares addresses, and
    // a copy would never match runs[0].
    for (const auto& arguments : runs) {
        EXPECT_NE(RunWith(arguments, {}), 0);
        SCOPED_TRACE(stderr_);
        EXPECT_EQ(stderr_.find('\x1B'), std::string::npos);
        EXPECT_EQ(stderr_.find('\x07'), std::string::npos);
        EXPECT_EQ(stderr_.find('\t'), std::string::npos);
        if (&arguments == &runs[0]) {
            // The escapes are expected as visible text: the ESC byte becomes the four characters
            // \x1B and the tab becomes \t, while the rest of the path stays as typed.
            EXPECT_NE(stderr_.find("[/nowhere/\\x1B[2Jx\\ty.txt]"), std::string::npos);
        }
    }
    // An argument the parser does not expect, as it quotes it.
    EXPECT_EQ(RunWith({"--user", "clerk", "\x1B[31m", "--from", "03/01/2024"}, {}), 2);
    EXPECT_EQ(stderr_.find('\x1B'), std::string::npos) << stderr_;
    EXPECT_NE(stderr_.find("\\x1B[31m"), std::string::npos) << stderr_;
}

TEST_F(BatchTool, AProfileOthersMayWriteStopsItBeforeSignOn) {
    // chmod is not affected by the umask, so 0666 really gives group and others write access,
    // whatever the test run's settings. The password given is the right one, so status 4 instead
    // of 3 sets this apart from a refused sign-on.
    chmod((home_.path() + "/CORVANE.INI").c_str(), 0666);
    EXPECT_EQ(Run(std::string("--user clerk ") + kRange), 4);
    EXPECT_NE(stderr_.find("CORVANE.INI is not used: others may write to it"), std::string::npos)
        << stderr_;
    EXPECT_EQ(ReportText(), "");
}

// Empty bounds at both ends must give the same report as leaving the options out, so the expected
// file is that of the unfiltered run.
TEST_F(BatchTool, AnEmptyProviderIsNoBound) {
    EXPECT_EQ(RunWith({"--user", "clerk", "--kind", "all", "--from-provider", "", "--to-provider",
                       "", "--from", "03/01/2024", "--to", "03/04/2024"},
                      {}),
              0)
        << stderr_;
    EXPECT_EQ(ReportText(), Expected("all_by_entry_date.txt"));
}

// The days of kRange already split into words, for runs that go through RunWith because they add
// to the environment.
const std::vector<std::string> kAllOfTheRange = {"--user", "clerk",      "--kind", "all",
                                                 "--from", "03/01/2024", "--to",   "03/04/2024"};

TEST_F(BatchTool, AWalkTheDatabaseStoppedEndsWithStatusFive) {
    EXPECT_EQ(RunWith(kAllOfTheRange, {"QLMDB_FAULTS=NextRecInSet:skip=2:status=207"}), 5);
    EXPECT_NE(stderr_.find("The report stopped on 03/01/2024: database error 207."),
              std::string::npos)
        << stderr_;
    EXPECT_EQ(stdout_, "");
    // Swaps the last four characters, ".txt", for ".stopped.txt", so report.txt would become
    // report.stopped.txt. This relies on outputPath_ ending in a three-letter extension.
    const std::string stopped = outputPath_.substr(0, outputPath_.size() - 4) + ".stopped.txt";
    EXPECT_NE(stderr_.find("[" + stopped + "]"), std::string::npos) << stderr_;
    EXPECT_NE(ReadFile(stopped).find("Procedure Log Records Read = [3]"), std::string::npos);
    // What was read before the error lies under the stopped name only; the usual name must not
    // pass off a partial report as complete.
    EXPECT_EQ(ReportText(), "");
}

TEST_F(BatchTool, RecordsThatCouldNotBeReadEndWithStatusSix) {
    // Every read stays busy and its prompt is answered Cancel: each account reads as billing
    // type 0, so a billing-type filter drops every row.
    std::vector<std::string> arguments = kAllOfTheRange;
    // Type 0 lies below the lower bound of 3, so all 29 records read are dropped, which gives the
    // 0 rows written and the 29 incomplete records expected below.
    arguments.insert(arguments.end(), {"--from-billing", "3"});
    EXPECT_EQ(RunWith(arguments, {"QLMDB_FAULTS=FindRec:status=42:times=0"}), 6);
    EXPECT_EQ(stdout_, "Days read 4, records read 29, rows written 0: " + outputPath_ +
                           "\nRecords not read in full: 29 (their rows are missing or "
                           "incomplete)\n");
    EXPECT_NE(stderr_.find("is in use at another workstation"), std::string::npos) << stderr_;
}

TEST_F(BatchTool, ARelativeRangeIsTheDaysCountedFromToday) {
    // With today set to 4 March, month-to-date is 1 to 4 March, the same days as the explicit
    // range, so the same expected file serves.
    EXPECT_EQ(RunWith({"--user", "clerk", "--kind", "all", "--range", "month-to-date"},
                      {"CORVANE_TODAY=2024-03-04"}),
              0)
        << stderr_;
    EXPECT_EQ(ReportText(), Expected("all_by_entry_date.txt"));
    // 6 March 2024 is a Wednesday. Last week is the full Sunday to Saturday before it, 25 February
    // to 2 March, and so crosses a month's end in a leap year.
    EXPECT_EQ(RunWith({"--user", "clerk", "--range", "last-week"}, {"CORVANE_TODAY=2024-03-06"}), 0)
        << stderr_;
    // Compares just the heading up to the providers. Were "\tProviders" absent, find would return
    // npos, substr would give the whole text and the comparison would fail.
    EXPECT_EQ(ReportText().substr(0, ReportText().find("\tProviders")),
              "Procedure Log Report\tEntry Date Range 02/25/2024 - 03/02/2024");
}

TEST_F(BatchTool, AWorkbookOfAGeneratedPracticeHoldsTheSameCellsAsItsFile) {
    // The fixed seed and start date keep the generated data the same from run to run. Both ranges
    // below, counted from 2024-02-05, begin after the start on 2024-01-01.
    const daybrook::testing::ProcessResult generated = daybrook::testing::RunProcess(
        {daybrook::testing::BinaryPath("daybrook-db"), "generate", home_.path() + "/generated",
         "--seed", "11", "--log-records", "4000", "--days", "40", "--start", "2024-01-01"});
    ASSERT_EQ(generated.status, 0) << generated.err;
    // The path is relative, while the practice was generated inside the suite folder, so the tool
    // has to find it from there.
    home_.WriteProfile("[GENERAL]\nDataPath=generated\n");
    struct Case {
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {{"--kind", "all", "--range", "last-30-days"}},
        {{"--kind", "ledger", "--insurance", "--by", "procedure", "--range", "this-month"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[1]);
        // The two runs differ only in the extension of --out, which is what selects text or
        // workbook.
        for (const char* name : {"generated.txt", "generated.xlsx"}) {
            std::vector<std::string> arguments{"--user", "clerk", "--out",
                                               home_.path() + "/export/" + name};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            ASSERT_EQ(RunWith(arguments, {"CORVANE_TODAY=2024-02-05"}), 0) << stderr_;
            // Two reports without rows would agree trivially, so each run must have written some.
            EXPECT_EQ(stdout_.find(", rows written 0:"), std::string::npos) << stdout_;
        }
        EXPECT_EQ(
            daybrook::testing::report::WorkbookDifferences(home_.path() + "/export/generated.xlsx",
                                                           home_.path() + "/export/generated.txt"),
            "");
    }
}

// Help must work without a user or a range. The two statuses looked for are those the failing runs
// above end with.
TEST_F(BatchTool, HelpNamesTheExitStatuses) {
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(stdout_.find("5 the run failed"), std::string::npos) << stdout_;
    EXPECT_NE(stdout_.find("6 written, but some records could not be read"), std::string::npos)
        << stdout_;
}

}  // namespace

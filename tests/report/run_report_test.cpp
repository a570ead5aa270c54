// The report run over the small practice of tests/fixtures: each case's file compared byte
// for byte with its hand-written expected file, the walk under injected engine faults, a
// full disk, failed opens, lookups that could not be read, and the progress it reports.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "practice_fixture.h"
#include "qlmdb/faults.h"
#include "qlmdb32.h"
#include "report/progress.h"
#include "report/run_report.h"

namespace {

using daybrook::testing::ReadFile;
using daybrook::testing::report::AllTablesClosed;
using daybrook::testing::report::ExpectedFileCase;
using daybrook::testing::report::ExpectedFileCases;
using daybrook::testing::report::PracticeTest;
using qlmdb::faults::Call;

// The expected file's header and column line (its first four lines).
std::string HeaderOf(const std::string& report) {
    // end moves past one CRLF per turn, and the next search starts there. The text must have at
    // least four line ends, because a failed find plus 2 would wrap round to the start.
    size_t end = 0;
    for (int line = 0; line < 4; ++line) {
        end = report.find("\r\n", end) + 2;
    }
    return report.substr(0, end);
}

// The expected file's first count rows.
std::string RowsOf(const std::string& report, int count) {
    // A count of 0 gives an empty text. Rows keep their CRLF, so header, rows and totals can be
    // joined as they are; count must not exceed the rows in the file.
    const size_t start = HeaderOf(report).size();
    size_t end = start;
    for (int row = 0; row < count; ++row) {
        end = report.find("\r\n", end) + 2;
    }
    return report.substr(start, end - start);
}

// The last row already ends its own line, so the two leading line ends leave two blank lines.
// Nothing follows the last bracket, and a byte comparison would show an extra line end.
std::string Totals(int days, int records) {
    return "\r\n\r\nDays Read = [" + std::to_string(days) + "]\r\nProcedure Log Records Read = [" +
           std::to_string(records) + "]";
}

class ReportRun : public PracticeTest {};

TEST_F(ReportRun, WritesTheExpectedFiles) {
    for (const ExpectedFileCase& c : ExpectedFileCases()) {
        SCOPED_TRACE(c.expected);
        ReportOptions options = OptionsFor(2024, 3, 1, 2024, 3, 4);
        c.choose(options);
        EXPECT_EQ(Run(options), 1);
        EXPECT_EQ(ReportText(), Expected(c.expected));
        EXPECT_TRUE(presenter_.messages().empty());
        EXPECT_TRUE(AllTablesClosed());
    }
}

// The message of a walk that the engine stopped on day (MM/DD/YYYY) with status, whose
// rows are in stopped, beside report.
std::string StoppedOn(const std::string& day, int status, const std::string& stopped,
                      const std::string& report) {
    return "The report stopped on " + day + ": database error " + std::to_string(status) +
           ".\nThe rows read until then are in [" + stopped + "], with its totals; [" + report +
           "] was not replaced.";
}

TEST_F(ReportRun, AWalkTheEngineStopsSaysWhereAndWhyAndIsNoSuccess) {
    const std::string all = Expected("all_by_entry_date.txt");
    const std::string firstDayHeader = [&] {
        std::string header = HeaderOf(all);
        header.replace(header.find("03/04/2024"), 10, "03/01/2024");
        return header;
    }();
    struct Case {
        const char* what;
        Call call;
        int16_t status;
        uint32_t times;  // 0: for ever
        uint32_t skip;
        int lastDay;  // of March 2024
        std::string file;
        std::string day;
        uint64_t calls;  // of `call`, to the stop
    };
    const Case cases[] = {
        {"an error reading on", Call::NextRecInSet, XRB_STORAGE, 1, 2, 4,
         HeaderOf(all) + RowsOf(all, 3) + Totals(1, 3), "03/01/2024", 3},
        {"a busy record after the retries", Call::StartSet, XRB_BUSY, 0, 2, 4,
         HeaderOf(all) + RowsOf(all, 5) + Totals(3, 5), "03/03/2024", 12},
        // A call that answers 160 on every repeat made no progress: its buffer is not read.
        {"a first read changed six times", Call::StartSet, XRB_CHANGED, 6, 0, 1,
         firstDayHeader + Totals(1, 0), "03/01/2024", 6},
        {"a next read changed six times", Call::NextRecInSet, XRB_CHANGED, 6, 1, 4,
         HeaderOf(all) + RowsOf(all, 2) + Totals(1, 2), "03/01/2024", 7},
        {"a next read that changes for ever", Call::NextRecInSet, XRB_CHANGED, 0, 0, 4,
         HeaderOf(all) + RowsOf(all, 1) + Totals(1, 1), "03/01/2024", 6},
    };
    // The previous report stays whole; the stopped run's rows go beside it.
    const std::string previous = "the previous report";
    const std::string stopped = outputPath_.substr(0, outputPath_.size() - 4) + ".stopped.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qlmdb::faults::Reset();
        presenter_.Clear();
        std::ofstream(outputPath_, std::ios::trunc) << previous;
        qlmdb::faults::Inject(c.call, c.status, c.times, c.skip);
        EXPECT_EQ(Run(OptionsFor(2024, 3, 1, 2024, 3, c.lastDay)), 0);
        EXPECT_EQ(ReportText(), previous);
        EXPECT_EQ(ReadFile(stopped), c.file);
        EXPECT_EQ(qlmdb::faults::CallCount(c.call), c.calls);
        ASSERT_EQ(presenter_.messages().size(), 1u);
        EXPECT_EQ(presenter_.messages()[0].text,
                  StoppedOn(c.day, c.status, stopped, outputPath_));
        EXPECT_EQ(presenter_.messages()[0].caption, "Message");
        EXPECT_TRUE(AllTablesClosed());
    }
}

// The counterpart of the six changes above: five are read again, and the walk goes on.
TEST_F(ReportRun, AReadThatSettlesWithinSixCallsLosesNothing) {
    struct Case {
        const char* what;
        Call call;
        // Skip 1 lets the first next read pass, so the change strikes in the middle of a day's
        // records.
        uint32_t skip;
    };
    const Case cases[] = {
        {"a first read", Call::StartSet, 0},
        {"a next read", Call::NextRecInSet, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qlmdb::faults::Reset();
        // This run has no fault and counts the calls of an undisturbed walk, as the measure for
        // the second run.
        qlmdb::faults::StartCounting();
        EXPECT_EQ(Run(OptionsFor(2024, 3, 1, 2024, 3, 4)), 1);
        const uint64_t unchanged = qlmdb::faults::CallCount(c.call);

        qlmdb::faults::Reset();
        // Five changed answers leave the sixth call to succeed, one short of the limit that ends
        // the walk in the test above.
        qlmdb::faults::Inject(c.call, XRB_CHANGED, 5, c.skip);
        EXPECT_EQ(Run(OptionsFor(2024, 3, 1, 2024, 3, 4)), 1);
        EXPECT_EQ(ReportText(), Expected("all_by_entry_date.txt"));
        // A changed answer costs one more call of the same kind. A larger difference would mean
        // that the walk had gone back over records it had read.
        EXPECT_EQ(qlmdb::faults::CallCount(c.call), unchanged + 5);
        EXPECT_TRUE(presenter_.messages().empty());
    }
}

TEST_F(ReportRun, CountsTheRecordsWhoseLookupsCouldNotBeRead) {
    struct Case {
        const char* what;
        int16_t status;
        uint32_t times;  // 0: for ever
        // Counts records, not failed reads: with every read failing, the 29 records of the range
        // still give 29.
        int32_t unread;
        // A storage error shows its message at once, while a busy record asks about retrying
        // first. The value for the case without a fault is a filler and is not compared.
        corvane::MessageSource firstMessage;
    };
    // The retries of one read use ten busy answers, then the prompt is cancelled.
    const Case cases[] = {
        {"one failed read", XRB_STORAGE, 1, 1, corvane::MessageSource::LockMessage},
        {"one read busy after the retries", XRB_BUSY, 10, 1, corvane::MessageSource::LockRetry},
        {"every read failing", XRB_STORAGE, 0, 29, corvane::MessageSource::LockMessage},
        {"no fault", 0, 0, 0, corvane::MessageSource::Box},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qlmdb::faults::Reset();
        presenter_.Clear();
        // Status 0 marks the case without a fault, for which nothing is injected.
        if (c.status != 0) {
            qlmdb::faults::Inject(Call::FindRec, c.status, c.times);
        }
        // Called directly instead of through Run, because the number of unread records is in the
        // outcome and not in the plain result.
        const ReportOutcome outcome = WriteReport(nullptr, OptionsFor(2024, 3, 1, 2024, 3, 4));
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.unreadRecords, c.unread);
        // Their rows are written all the same, from what the buffers hold.
        EXPECT_EQ(g_progressState.recordsWritten, 29);
        // ASSERT, because the next check reads the first message.
        ASSERT_EQ(presenter_.messages().empty(), c.unread == 0);
        if (c.unread != 0) {
            EXPECT_EQ(presenter_.messages()[0].source, c.firstMessage);
        }
    }
}

TEST_F(ReportRun, CountsOnlyFailedReadsWhoseDataTheRowPrints) {
    // The one special adjustment of the range: its patient (its own guarantor, one record
    // read once), account and code are read, and its row prints no code.
    ReportOptions options = OptionsFor(2024, 3, 1, 2024, 3, 4);
    options.recordKind = RecordKind::SpecialAdjustments;
    qlmdb::faults::StartCounting();
    ASSERT_EQ(Run(options), 1);
    ASSERT_EQ(g_progressState.recordsWritten, 1);
    EXPECT_EQ(qlmdb::faults::CallCount(Call::FindRec), 3u);
    const std::string whole = ReportText();
    struct Case {
        const char* what;
        uint32_t skip;  // reads before the one that fails
        int32_t unread;
    };
    const Case cases[] = {{"the patient", 0, 1}, {"the account", 1, 1}, {"the code", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qlmdb::faults::Reset();
        qlmdb::faults::Inject(Call::FindRec, XRB_STORAGE, 1, c.skip);
        const ReportOutcome outcome = WriteReport(nullptr, options);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.unreadRecords, c.unread);
        EXPECT_EQ(ReportText() == whole, c.unread == 0);
    }
}

TEST_F(ReportRun, CountsTheRowsThatReferToRecordsTheDatabaseDoesNotHold) {
    // The small practice has four such rows of its own: a removed definition, a code, an
    // account and a plan.
    const ReportOptions options = OptionsFor(2024, 3, 1, 2024, 3, 4);
    EXPECT_EQ(WriteReport(nullptr, options).rowsWithMissingRecords, 4);
    // One more patient missing; nothing could not be read, and the user is not asked.
    qlmdb::faults::Inject(Call::FindRec, XRB_NO_RECORD, 1);
    const ReportOutcome outcome = WriteReport(nullptr, options);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.rowsWithMissingRecords, 5);
    EXPECT_EQ(outcome.unreadRecords, 0);
    EXPECT_TRUE(presenter_.messages().empty());
}

TEST_F(ReportRun, AFullDiskIsReportedAndNotCalledASuccess) {
    const ReportOptions options = OptionsFor(2024, 3, 1, 2024, 3, 4);
    // An older report lies at the output path, to show that a failed write does not cost the user
    // the file already there.
    home_.WriteFile("export/tallyrun.txt", "the previous report");
    {
        // Room for the audit trail's two entries, not for the whole report.
        const daybrook::testing::FileSizeLimit fullDisk(1500);
        // The limit ends with this block, so the checks below run without it.
        EXPECT_EQ(Run(options), 0);
    }
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_EQ(presenter_.messages()[0].text, "Cannot write [" + outputPath_ + "]");
    EXPECT_EQ(presenter_.messages()[0].caption, "Message");
    // The old text must be there in full, neither cut short nor mixed with new rows.
    EXPECT_EQ(ReportText(), "the previous report");
    EXPECT_TRUE(AllTablesClosed());
}

TEST_F(ReportRun, AFileThatCannotBeCreatedEndsTheRun) {
    ReportOptions options = OptionsFor(2024, 3, 1, 2024, 3, 4);
    // The folder does not exist, so creating the file fails with the system's own error text,
    // which makes up the second line of the message.
    const std::string path = home_.path() + "/no such folder/tallyrun.txt";
    std::strcpy(options.outputPath, path.c_str());
    EXPECT_EQ(Run(options), 0);
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_EQ(presenter_.messages()[0].text,
              "Cannot open [" + path + "]\nNo such file or directory");
    EXPECT_EQ(presenter_.messages()[0].caption, "Message");
    EXPECT_TRUE(AllTablesClosed());
}

TEST_F(ReportRun, ATableThatFailsToOpenEndsTheRunBeforeTheFile) {
    qlmdb::faults::Inject(Call::OpenFile, XRB_STORAGE, 1, 2);  // the third table: codes
    EXPECT_EQ(Run(OptionsFor(2024, 3, 1, 2024, 3, 4)), 0);
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_EQ(presenter_.messages()[0].number, 3062);
    // The third open is the last one tried, so the run gives up at the first failure.
    EXPECT_EQ(qlmdb::faults::CallCount(Call::OpenFile), 3u);
    // The two tables opened before the failure must be closed again on this path too.
    EXPECT_TRUE(AllTablesClosed());
    EXPECT_EQ(ReportText(), "");
}

// Keeps the calls in order as one text, a letter for each: D for a repaint with showProgress set,
// r for one without it, W for the wait cursor and A for its return. One comparison then checks
// both number and order.
class RecordingSink final : public ProgressSink {
  public:
    void ForceRepaint(HWND) override { events.push_back(g_progressState.showProgress ? 'D' : 'r'); }
    void SetWaitCursor() override { events.push_back('W'); }
    void RestoreCursor() override { events.push_back('A'); }
    std::string events;
};

TEST_F(ReportRun, RepaintsForEveryDayRecordAndRowAndDrawsAtEachDayAndTheEnd) {
    RecordingSink sink;
    SetProgressSink(&sink);
    ReportOptions options = OptionsFor(2024, 3, 1, 2024, 3, 4);
    options.recordKind =
        RecordKind::SpecialAdjustments;  // 29 records read, one row written on the third day
    EXPECT_EQ(Run(options), 1);
    // Day 1: 5 records; day 2: none; day 3: 11 records, the second of them written;
    // day 4: 13 records; then the cursor back and the final drawing repaint.
    EXPECT_EQ(sink.events, "WD" + std::string(5, 'r') + "D" + "D" + "rrr" + std::string(9, 'r') +
                               "D" + std::string(13, 'r') + "AD");
    EXPECT_EQ(g_progressState.showProgress, 0);
    EXPECT_EQ(g_progressState.daysRead, 4);
    EXPECT_EQ(g_progressState.recordsRead, 29);
    EXPECT_EQ(g_progressState.recordsWritten, 1);
    EXPECT_EQ(g_progressState.currentDay, QLM_DateIn(2024, 3, 4));

    sink.events.clear();
    EXPECT_EQ(Run(OptionsFor(2024, 5, 1, 2024, 5, 1)), 1);
    EXPECT_EQ(sink.events, "WDAD");
    EXPECT_EQ(g_progressState.daysRead, 1);
    EXPECT_EQ(g_progressState.recordsRead, 0);
    EXPECT_EQ(g_progressState.recordsWritten, 0);
}

}  // namespace

// The report run over the small practice of tests/fixtures: each case's file compared byte
// for byte with its hand-written expected file, the walk under injected engine faults, a
// full disk, failed opens, the two questions, and the progress it reports.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "db/db_layer.h"
#include "practice_fixture.h"
#include "qlmdb/faults.h"
#include "report/progress.h"
#include "report/run_report.h"

namespace {

using qlmdb::faults::Call;
using report_test::PracticeTest;

bool AllTablesClosed() {
    for (XRB_FILE handle : dbLayer.fileHandles) {
        if (handle != 0) {
            return false;
        }
    }
    return true;
}

// The expected file's header and column line (its first four lines).
std::string HeaderOf(const std::string& report) {
    size_t end = 0;
    for (int line = 0; line < 4; ++line) {
        end = report.find("\r\n", end) + 2;
    }
    return report.substr(0, end);
}

// The expected file's first count rows.
std::string RowsOf(const std::string& report, int count) {
    const size_t start = HeaderOf(report).size();
    size_t end = start;
    for (int row = 0; row < count; ++row) {
        end = report.find("\r\n", end) + 2;
    }
    return report.substr(start, end - start);
}

std::string Totals(int days, int records) {
    return "\r\n\r\nDays Read = [" + std::to_string(days) + "]\r\nProcedure Log Records Read = [" +
           std::to_string(records) + "]";
}

class ReportRun : public PracticeTest {};

TEST_F(ReportRun, WritesTheExpectedFiles) {
    struct Case {
        std::string expected;
        std::function<void(ReportOptions&)> choose;
    };
    const std::vector<Case> cases = {
        {"all_by_entry_date.txt", [](ReportOptions&) {}},
        {"ledger_with_insurance.txt",
         [](ReportOptions& o) {
             o.recordKind = 5;
             o.includeInsurance = 1;
         }},
        {"billing_from_3_all_but_special.txt",
         [](ReportOptions& o) {
             o.recordKind = 2;
             o.fromBillingType = 3;
         }},
        {"providers_dr_to_dr1.txt",
         [](ReportOptions& o) {
             std::strcpy(o.fromProvider, "DR");
             std::strcpy(o.toProvider, "DR1");
         }},
        {"dr2_by_procedure_date.txt",
         [](ReportOptions& o) {
             o.dateKind = 2;
             o.fromDate = QLM_DateIn(2024, 2, 28);
             o.toDate = QLM_DateIn(2024, 3, 10);
             std::strcpy(o.fromProvider, "DR2");
             std::strcpy(o.toProvider, "DR2");
         }},
        {"empty_range.txt",
         [](ReportOptions& o) {
             o.fromDate = QLM_DateIn(2024, 5, 1);
             o.toDate = QLM_DateIn(2024, 5, 3);
         }},
        {"initial_balances_one_day.txt",
         [](ReportOptions& o) {
             o.recordKind = 4;
             o.fromDate = o.toDate = QLM_DateIn(2024, 3, 3);
         }},
        {"special_adjustments.txt", [](ReportOptions& o) { o.recordKind = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ReportOptions options = OptionsFor(2024, 3, 1, 2024, 3, 4);
        c.choose(options);
        EXPECT_EQ(Run(options), 1);
        EXPECT_EQ(ReportText(), Expected(c.expected));
        EXPECT_TRUE(presenter_.messages().empty());
        EXPECT_TRUE(AllTablesClosed());
    }
}

TEST_F(ReportRun, AnEngineErrorStopsTheWalkButTheFileEndsWithTheTotals) {
    qlmdb::faults::Inject(Call::NextRecInSet, 5, 1, 2);
    EXPECT_EQ(Run(OptionsFor(2024, 3, 1, 2024, 3, 4)), 1);
    const std::string all = Expected("all_by_entry_date.txt");
    EXPECT_EQ(ReportText(), HeaderOf(all) + RowsOf(all, 3) + Totals(1, 3));
    EXPECT_TRUE(AllTablesClosed());
}

TEST_F(ReportRun, ADaysFirstReadIsMadeAtMostSixTimesWhileItKeepsChanging) {
    // Only the first day is walked, so every StartSet call is that day's.
    qlmdb::faults::Inject(Call::StartSet, XRB_CHANGED, 6);
    EXPECT_EQ(Run(OptionsFor(2024, 3, 1, 2024, 3, 1)), 1);
    EXPECT_EQ(qlmdb::faults::CallCount(Call::StartSet), 6u);
    // The buffer, zeroed for the day, is processed as the engine left it and becomes a
    // row; the day's set was never started, so none of the day's records follows it.
    const std::string all = Expected("all_by_entry_date.txt");
    const std::string zeroRow = "\t\t 0\t\t\t \t????????????????????\t\t\t0.00\t\r\n";
    std::string header = HeaderOf(all);
    header.replace(header.find("03/04/2024"), 10, "03/01/2024");
    EXPECT_EQ(ReportText(), header + zeroRow + Totals(1, 1));

    qlmdb::faults::Reset();
    qlmdb::faults::Inject(Call::StartSet, XRB_CHANGED, 5);
    EXPECT_EQ(Run(OptionsFor(2024, 3, 1, 2024, 3, 4)), 1);
    EXPECT_EQ(ReportText(), all);
}

TEST_F(ReportRun, ADayWhoseSetNeverStartedStopsTheWalkAtItsNextRead) {
    // The next read of a set that was never started is an engine error (no such set), not
    // the sixth 160 again: the walk ends after that day's one row, with both totals.
    qlmdb::faults::Inject(Call::StartSet, XRB_CHANGED, 6);
    EXPECT_EQ(Run(OptionsFor(2024, 3, 1, 2024, 3, 4)), 1);
    EXPECT_EQ(qlmdb::faults::CallCount(Call::StartSet), 6u);
    const std::string zeroRow = "\t\t 0\t\t\t \t????????????????????\t\t\t0.00\t\r\n";
    EXPECT_EQ(ReportText(), HeaderOf(Expected("all_by_entry_date.txt")) + zeroRow + Totals(1, 1));
    EXPECT_TRUE(AllTablesClosed());
}

TEST_F(ReportRun, AFullDiskIsReportedAndNotCalledASuccess) {
    const ReportOptions options = OptionsFor(2024, 3, 1, 2024, 3, 4);
    home_.WriteFile("export/tallyrun.txt", "the previous report");
    {
        const corvane::testing::FileSizeLimit fullDisk(100);
        EXPECT_EQ(Run(options), 0);
    }
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_EQ(presenter_.messages()[0].text, "Cannot write [" + outputPath_ + "]");
    EXPECT_EQ(presenter_.messages()[0].caption, "Message");
    EXPECT_EQ(ReportText(), "the previous report");
    EXPECT_TRUE(AllTablesClosed());
}

TEST_F(ReportRun, AFileThatCannotBeCreatedEndsTheRun) {
    ReportOptions options = OptionsFor(2024, 3, 1, 2024, 3, 4);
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
    EXPECT_EQ(qlmdb::faults::CallCount(Call::OpenFile), 3u);
    EXPECT_TRUE(AllTablesClosed());
    EXPECT_EQ(ReportText(), "");
}

TEST_F(ReportRun, CancellingEitherQuestionOpensNothing) {
    SetOptionsDialog([](HWND) { return 0; });
    EXPECT_EQ(RunReport(nullptr), 0);
    EXPECT_TRUE(presenter_.messages().empty());

    // The default confirmation asks through the presenter.
    SetOptionsDialog([this](HWND) {
        g_reportOptions = OptionsFor(2024, 3, 1, 2024, 3, 4);
        return 1;
    });
    presenter_.QueueShowAnswer(QLM_IDCANCEL);
    EXPECT_EQ(RunReport(nullptr), 0);
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_EQ(presenter_.messages()[0].text, "Run Daybrook?");
    EXPECT_EQ(presenter_.messages()[0].caption, "Daybrook");
    EXPECT_EQ(presenter_.messages()[0].style, unsigned{QLM_MB_OKCANCEL});
    EXPECT_EQ(ReportText(), "");
    EXPECT_EQ(qlmdb::faults::CallCount(Call::OpenFile), 0u);
}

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
    options.recordKind = 3;  // 29 records read, one row written on the third day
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

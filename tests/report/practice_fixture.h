// For the report's tests: a temporary suite folder holding the small practice of
// tests/fixtures (loaded with daybrook-db), a recording presenter, a database session,
// and report options over it. Restores every process-wide seam when it ends.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "report/report_options.h"
#include "tests/support/recording_presenter.h"
#include "tests/support/test_files.h"

namespace daybrook::testing::report {

class PracticeTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Where the practice lives: a server database's URI, which becomes DataPath; empty for
    // the suite folder's data/ (the default).
    virtual std::string PracticePlace() { return {}; }

    // Options over the practice: entry dates from..to (YYYY, MM, DD each), all providers
    // and billing types, recordKind All, output to the export folder's "tallyrun.txt".
    ReportOptions OptionsFor(int fromYear, int fromMonth, int fromDay, int toYear, int toMonth,
                             int toDay) const;
    // The expected report file tests/fixtures/expected/name.
    static std::string Expected(const std::string& name);
    // Writes the report of options; returns WriteReport's result.
    int32_t Run(const ReportOptions& options);
    std::string ReportText() const { return ReadFile(outputPath_); }

    TempSuiteHome home_;
    RecordingPresenter presenter_;
    std::string outputPath_;
};

// One expected file of tests/fixtures/expected and how its options differ from
// OptionsFor(2024, 3, 1, 2024, 3, 4).
struct ExpectedFileCase {
    std::string expected;
    std::function<void(ReportOptions&)> choose;
};
const std::vector<ExpectedFileCase>& ExpectedFileCases();

// What tests/report/compare_workbook.py finds different between a workbook and the
// tab-separated report of the same options (extra: its further arguments); empty when they
// agree cell by cell.
std::string WorkbookDifferences(const std::string& workbook, const std::string& report,
                                const std::vector<std::string>& extra = {});

// Whether the database layer holds no table open.
bool AllTablesClosed();

// The SHA-256 of bytes as 64 hex digits, as the audit trail records a report's.
std::string Sha256Hex(const std::string& bytes);

}  // namespace daybrook::testing::report

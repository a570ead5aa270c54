// The report as a workbook over the small practice: each expected file's options written
// both ways and the workbook held cell by cell against the tab-separated file by a reader of
// its own (openpyxl); and the file's promises kept for the workbook: a private file put in
// place whole, the previous report left whole by a failed run, no link followed, the
// audit's SHA-256, and a stopped walk said in the workbook itself.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "corvane/audit.h"
#include "practice_fixture.h"
#include "qlmdb/faults.h"
#include "qlmdb32.h"
#include "report/progress.h"
#include "report/report_output.h"
#include "tests/support/test_files.h"

namespace {

using daybrook::testing::ReadFile;
using daybrook::testing::report::ExpectedFileCase;
using daybrook::testing::report::ExpectedFileCases;
using daybrook::testing::report::PracticeTest;
using daybrook::testing::report::Sha256Hex;

class Workbook : public PracticeTest {
  protected:
    void SetUp() override {
        PracticeTest::SetUp();
        workbookPath_ = outputPath_.substr(0, outputPath_.rfind('/') + 1) + "tallyrun.xlsx";
    }
    ReportOptions WorkbookOptions(const ReportOptions& options) const {
        ReportOptions workbook = options;
        std::memset(workbook.outputPath, 0, sizeof workbook.outputPath);
        workbookPath_.copy(workbook.outputPath, sizeof workbook.outputPath - 1);
        return workbook;
    }
    std::string Compare(const std::vector<std::string>& extra = {}) const {
        return daybrook::testing::report::WorkbookDifferences(workbookPath_, outputPath_, extra);
    }
    std::string workbookPath_;
};

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = dir != nullptr ? readdir(dir) : nullptr) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.insert(entry->d_name);
        }
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    return names;
}

TEST(WorkbookName, OnlyANameEndingInXlsxAsksForAWorkbook) {
    struct Case {
        const char* path;
        bool workbook;
    };
    const Case cases[] = {
        {"/e/tallyrun.xlsx", true}, {"/e/TALLY.XLSX", true},    {"r.Xlsx", true},
        {"/e/tallyrun.txt", false}, {"/e/tallyrun.xls", false}, {"/e/xlsx", false},
        {"/e/.xlsx", false},        {".xlsx", false},           {"/e/a.xlsx.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NamesWorkbook(c.path), c.workbook) << c.path;
    }
}

TEST_F(Workbook, HoldsTheSameCellsAsTheTabSeparatedReport) {
    for (const ExpectedFileCase& c : ExpectedFileCases()) {
        SCOPED_TRACE(c.expected);
        ReportOptions options = OptionsFor(2024, 3, 1, 2024, 3, 4);
        c.choose(options);
        ASSERT_EQ(Run(options), 1);
        EXPECT_EQ(ReportText(), Expected(c.expected));
        ASSERT_EQ(Run(WorkbookOptions(options)), 1);
        EXPECT_EQ(Compare(), "");
        EXPECT_TRUE(presenter_.messages().empty());
    }
}

TEST_F(Workbook, IsAPrivateFilePutInPlaceWithItsHashInTheAudit) {
    const std::string folder = home_.path() + "/export";
    home_.WriteFile("export/tallyrun.xlsx", "an older report");
    ASSERT_EQ(chmod(workbookPath_.c_str(), 0644), 0);
    ASSERT_EQ(Run(WorkbookOptions(OptionsFor(2024, 3, 1, 2024, 3, 4))), 1);
    struct stat info {};
    ASSERT_EQ(stat(workbookPath_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const std::string workbook = ReadFile(workbookPath_);
    EXPECT_EQ(workbook.substr(0, 2), "PK");
    EXPECT_EQ(corvane::ReadAuditTrail().back().Field("sha256"), Sha256Hex(workbook));
    // Neither the new file's name nor any scratch file of the workbook is left behind.
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{"tallyrun.xlsx"});
}

TEST_F(Workbook, AFailedRunLeavesThePreviousReportWholeAndIsNoSuccess) {
    home_.WriteFile("export/tallyrun.xlsx", "the previous report");
    {
        // Room for the audit trail's entries, not for the workbook.
        const daybrook::testing::FileSizeLimit fullDisk(3000);
        EXPECT_EQ(Run(WorkbookOptions(OptionsFor(2024, 3, 1, 2024, 3, 4))), 0);
    }
    EXPECT_EQ(ReadFile(workbookPath_), "the previous report");
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_EQ(presenter_.messages()[0].text, "Cannot write [" + workbookPath_ + "]");
    EXPECT_EQ(corvane::ReadAuditTrail().back().Field("outcome"), "write failed");
    EXPECT_EQ(FilesIn(home_.path() + "/export"), std::set<std::string>{"tallyrun.xlsx"});
}

TEST_F(Workbook, ALinkAtTheNameIsNeverFollowed) {
    const std::string target = home_.path() + "/elsewhere.xlsx";
    home_.WriteFile("elsewhere.xlsx", "not the report's");
    ASSERT_EQ(symlink(target.c_str(), workbookPath_.c_str()), 0);
    EXPECT_EQ(Run(WorkbookOptions(OptionsFor(2024, 3, 1, 2024, 3, 4))), 0);
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_EQ(presenter_.messages()[0].text,
              "Cannot open [" + workbookPath_ + "]\nIt is a symbolic link");
    EXPECT_EQ(ReadFile(target), "not the report's");
}

TEST_F(Workbook, AWalkTheEngineStoppedSaysSoInTheWorkbook) {
    // The second day's set fails: the rows of the first day, the totals, and the stop.
    const ReportOptions options = OptionsFor(2024, 3, 1, 2024, 3, 4);
    qlmdb::faults::Inject(qlmdb::faults::Call::StartSet, XRB_STORAGE, 1, 1);
    EXPECT_EQ(Run(options), 0);
    qlmdb::faults::Reset();
    qlmdb::faults::Inject(qlmdb::faults::Call::StartSet, XRB_STORAGE, 1, 1);
    EXPECT_EQ(Run(WorkbookOptions(options)), 0);
    EXPECT_EQ(corvane::ReadAuditTrail().back().Field("outcome"), "stopped by an engine error");
    // Both stopped files went beside their names, which they left alone.
    const std::string export_ = home_.path() + "/export/";
    EXPECT_EQ(FilesIn(export_),
              (std::set<std::string>{"tallyrun.stopped.txt", "tallyrun.stopped.xlsx"}));
    EXPECT_EQ(daybrook::testing::report::WorkbookDifferences(
                  export_ + "tallyrun.stopped.xlsx", export_ + "tallyrun.stopped.txt",
                  {"--stopped-on", "03/02/2024", std::to_string(int{XRB_STORAGE})}),
              "");
}

}  // namespace

// The report run's audit entries over the small practice: one start and one end entry for
// every run, with its outcome and the file's SHA-256; no run at all when the trail cannot be
// written; no patient text in it. (A cancelled run, which never gets here, is the main
// window's test.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corvane/audit.h"
#include "practice_fixture.h"
#include "qlmdb/faults.h"
#include "qlmdb32.h"
#include "report/progress.h"
#include "tests/support/test_files.h"

namespace {

using daybrook::testing::ReadFile;
using daybrook::testing::report::PracticeTest;
using daybrook::testing::report::Sha256Hex;
using qlmdb::faults::Call;

class RunAudit : public PracticeTest {};

TEST_F(RunAudit, EveryOutcomeGetsAStartAndAnEndEntry) {
    struct Case {
        const char* outcome;
        std::function<void(ReportOptions&)> prepare;
        std::string file;  // where the file was written to its end; empty for nowhere
    };
    const std::string missingFolder = home_.path() + "/missing/tallyrun.txt";
    const std::string stopped = outputPath_.substr(0, outputPath_.size() - 4) + ".stopped.txt";
    // Room for the trail's two entries, not for the whole report.
    std::optional<daybrook::testing::FileSizeLimit> fullDisk;
    const std::vector<Case> cases = {
        // First, while the trail is shorter than the report.
        {"write failed", [&](ReportOptions&) { fullDisk.emplace(1500); }, ""},
        {"written", [](ReportOptions&) {}, outputPath_},
        {"written; records not read in full: 1",
         [](ReportOptions&) { qlmdb::faults::Inject(Call::FindRec, XRB_STORAGE, 1); },
         outputPath_},
        {"stopped by an engine error",
         [](ReportOptions&) { qlmdb::faults::Inject(Call::NextRecInSet, 5, 1, 2); }, stopped},
        {"a table or the file would not open",
         [&](ReportOptions& o) { std::strcpy(o.outputPath, missingFolder.c_str()); }, ""},
    };
    long run = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        ReportOptions options = OptionsFor(2024, 3, 1, 2024, 3, 4);
        c.prepare(options);
        Run(options);
        qlmdb::faults::Reset();
        fullDisk.reset();

        const auto lines = corvane::ReadAuditTrail();
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * run));
        const corvane::AuditLine& start = lines[lines.size() - 2];
        const corvane::AuditLine& end = lines.back();
        EXPECT_EQ(start.Field("event"), "start");
        EXPECT_EQ(start.Field("range"), "Entry Date Range 03/01/2024 - 03/04/2024");
        EXPECT_EQ(start.Field("providers"), "Providers: <ALL> to <ALL>");
        EXPECT_EQ(start.Field("billing"), "Billing Type: <ALL> to <ALL>");
        EXPECT_EQ(start.Field("kind"), "All");
        EXPECT_EQ(start.Field("output"), options.outputPath);
        EXPECT_EQ(end.Field("event"), "end");
        EXPECT_EQ(end.Field("run"), start.Field("seq"));
        EXPECT_EQ(end.Field("outcome"), c.outcome);
        EXPECT_EQ(end.Field("rows"), std::to_string(g_progressState.recordsWritten));
        EXPECT_EQ(end.Field("records"), std::to_string(g_progressState.recordsRead));
        EXPECT_EQ(end.Field("file"), c.file);
        EXPECT_EQ(end.Field("sha256"), c.file.empty() ? "" : Sha256Hex(ReadFile(c.file)));
        ++run;
    }
    EXPECT_TRUE(corvane::VerifyAuditFile().intact);
}

TEST_F(RunAudit, ARunWhoseTrailCannotBeWrittenDoesNotStart) {
    { std::ofstream trail(corvane::AuditTrailPath()); }
    // The mode is set outright because that of a new file depends on the umask. Read access for
    // group and others is what makes the trail unacceptable, as the message below must say.
    ASSERT_EQ(chmod(corvane::AuditTrailPath().c_str(), 0644), 0);
    EXPECT_EQ(Run(OptionsFor(2024, 3, 1, 2024, 3, 4)), 0);
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_NE(presenter_.messages()[0].text.find("The report was not started"), std::string::npos);
    EXPECT_NE(presenter_.messages()[0].text.find("group or others"), std::string::npos);
    EXPECT_EQ(qlmdb::faults::CallCount(Call::OpenFile), 0u);
    EXPECT_EQ(ReportText(), "");
}

TEST_F(RunAudit, NoPatientTextReachesTheTrail) {
    ASSERT_EQ(Run(OptionsFor(2024, 3, 1, 2024, 3, 4)), 1);
    const std::string trail = daybrook::testing::ReadFile(corvane::AuditTrailPath());
    ASSERT_FALSE(trail.empty());
    std::ifstream patients(daybrook::testing::SourceFolder() +
                           "/tests/fixtures/practice/Patient.csv");
    std::string line;
    std::getline(patients, line);  // the header row
    int names = 0;
    while (std::getline(patients, line)) {
        // The last name is the second field: in "7,Smith,..." the first comma is at 1, the name
        // starts at 2 and ends before the next comma. An empty name would fail the test, since an
        // empty text is found in the trail at once.
        const std::size_t first = line.find(',') + 1;
        const std::string lastName = line.substr(first, line.find(',', first) - first);
        EXPECT_EQ(trail.find(lastName), std::string::npos) << lastName;
        ++names;
    }
    // Without this, a patient file that is missing or has no rows would let the test pass with
    // nothing compared.
    EXPECT_GT(names, 0);
    // Shows that the run did handle patient names, so their absence from the trail means
    // something.
    EXPECT_NE(ReportText().find("Smith"), std::string::npos);  // the file itself has them
}

}  // namespace

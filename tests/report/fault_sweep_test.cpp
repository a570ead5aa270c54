// The fault sweep, on both backends: a small report command (probe, tables, walk, lookups, closes)
// is run once for every engine call it makes, with that one call answering each status the engine
// can give, once, six times and for ever. Whatever the fault, the command ends, closes every table
// and its session, and never shows a failure as success: a complete report is the whole walk,
// ending with its totals; any other outcome has told the user.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "db/db_layer.h"
#include "db/sessions.h"
#include "practice_fixture.h"
#include "qlmdb/faults.h"
#include "report/exclusive_use.h"
#include "report/progress.h"
#include "report/run_report.h"
#include "tests/support/pg_server.h"

namespace {

using daybrook::testing::report::AllTablesClosed;
using daybrook::testing::report::PracticeTest;
using qlmdb::faults::Call;

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Totals(int32_t days, int32_t records) {
    return "\r\n\r\nDays Read = [" + std::to_string(days) + "]\r\nProcedure Log Records Read = [" +
           std::to_string(records) + "]";
}

// The calls of one report command that a fault can hit, with their names for the trace.
struct SweptCall {
    Call call;
    const char* name;
};
constexpr SweptCall kSweptCalls[] = {
    {Call::SetAccessMode, "SetAccessMode"},
    {Call::OpenFile, "OpenFile"},
    {Call::StartSet, "StartSet"},
    {Call::NextRecInSet, "NextRecInSet"},
    {Call::FindRec, "FindRec"},
    {Call::EndSet, "EndSet"},
    {Call::CloseFile, "CloseFile"},
};

// Busy, no record, changed while read, no session, not open, open already, open failed but
// usable, and the engine's own refusals and storage failure.
constexpr int16_t kStatuses[] = {XRB_BUSY, XRB_NO_RECORD, XRB_CHANGED, 12,  26,         46, 14,
                                 15,       204,           205,         206, XRB_STORAGE};
// Once, six times (the repeats of a changed read) and for ever; a busy record also ten times,
// which uses up the retries of one read (the profile's default).
std::vector<uint32_t> TimesFor(int16_t status) {
    if (status == XRB_BUSY) {
        return {1, 6, 10, 0};
    }
    return {1, 6, 0};
}

struct CommandOutcome {
    bool claimed = false;
    ReportOutcome report{0, 0, 0};
    std::string file;
    bool fileExists = false;
    size_t messages = 0;
    bool stopShown = false;
};

// On the suite folder's LMDB database, and on a database of the run's server.
class FaultSweep : public PracticeTest, public ::testing::WithParamInterface<bool> {
  protected:
    std::string PracticePlace() override {
        return GetParam() ? daybrook::testing::NewServerDatabase() : "";
    }

    // One report command as the main window runs it, after its options were taken.
    CommandOutcome RunCommand(const ReportOptions& options) {
        namespace fs = std::filesystem;
        fs::remove(outputPath_);
        presenter_.Clear();
        CommandOutcome outcome;
        if (dbLayer.session == 0 && InitDatabase() != 1) {
            ADD_FAILURE() << "the database did not start";
            return outcome;
        }
        outcome.claimed = ClaimDatabaseForReport(nullptr);
        if (outcome.claimed) {
            outcome.report = WriteReport(nullptr, options);
            EndReportSession();
        }
        outcome.fileExists = fs::exists(outputPath_);
        outcome.file = ReportText();
        outcome.messages = presenter_.messages().size();
        for (const corvane::Message& message : presenter_.messages()) {
            outcome.stopShown |= message.text.rfind("The report stopped on ", 0) == 0;
        }
        return outcome;
    }
};

TEST_P(FaultSweep, EveryFaultOfEveryCallEndsAsTheFailureTableSays) {
    ReportOptions options = OptionsFor(2024, 3, 1, 2024, 3, 4);
    options.recordKind = RecordKind::LedgerTransactions;
    options.includeInsurance = 1;

    qlmdb::faults::StartCounting();
    const CommandOutcome clean = RunCommand(options);
    ASSERT_EQ(clean.report.result, 1);
    ASSERT_EQ(clean.file, Expected("ledger_with_insurance.txt"));
    const ProgressState whole = g_progressState;
    std::vector<uint64_t> counts;
    for (const SweptCall& swept : kSweptCalls) {
        counts.push_back(qlmdb::faults::CallCount(swept.call));
        ASSERT_GT(counts.back(), 0u) << swept.name;
    }

    int runs = 0;
    for (size_t c = 0; c < std::size(kSweptCalls); ++c) {
        for (uint64_t skip = 0; skip < counts[c]; ++skip) {
            for (const int16_t status : kStatuses) {
                for (const uint32_t times : TimesFor(status)) {
                    const std::string label = std::string(kSweptCalls[c].name) + " call " +
                                              std::to_string(skip + 1) + ", status " +
                                              std::to_string(status) + ", " +
                                              (times == 0 ? "for ever" : std::to_string(times));
                    qlmdb::faults::Reset();
                    qlmdb::faults::Inject(kSweptCalls[c].call, status, times,
                                          static_cast<uint32_t>(skip));
                    const CommandOutcome o = RunCommand(options);
                    ++runs;

                    EXPECT_EQ(dbLayer.session, 0) << label;
                    EXPECT_TRUE(AllTablesClosed()) << label;
                    if (!o.claimed) {
                        // The probe said another module is active; nothing was written.
                        EXPECT_EQ(o.messages, 1u) << label;
                        EXPECT_FALSE(o.fileExists) << label;
                        continue;
                    }
                    const ProgressState& run = g_progressState;
                    const bool setCall = kSweptCalls[c].call == Call::StartSet ||
                                         kSweptCalls[c].call == Call::NextRecInSet;
                    if (setCall && status == XRB_NO_RECORD) {
                        // The engine says the day's set has ended: the walk goes on with
                        // the next day, as after a real end, and cannot know otherwise.
                        EXPECT_EQ(o.report.result, 1) << label;
                        EXPECT_EQ(run.daysRead, whole.daysRead) << label;
                        EXPECT_TRUE(EndsWith(o.file, Totals(whole.daysRead, run.recordsRead)))
                            << label;
                        continue;
                    }
                    if (o.report.result == 1) {
                        // Complete: the whole walk, ending with its totals; rows that differ
                        // come from lookups the user was told of, or found missing (101).
                        EXPECT_FALSE(o.stopShown) << label;
                        EXPECT_EQ(run.daysRead, whole.daysRead) << label;
                        EXPECT_EQ(run.recordsRead, whole.recordsRead) << label;
                        EXPECT_TRUE(EndsWith(o.file, Totals(whole.daysRead, whole.recordsRead)))
                            << label;
                        const bool foundMissing =
                            kSweptCalls[c].call == Call::FindRec && status == XRB_NO_RECORD;
                        if (o.file != clean.file) {
                            EXPECT_TRUE(o.report.unreadRecords > 0 || foundMissing) << label;
                        }
                        // A record found missing is said, a row at a time.
                        if (foundMissing) {
                            EXPECT_GE(o.report.rowsWithMissingRecords,
                                      clean.report.rowsWithMissingRecords)
                                << label;
                            EXPECT_EQ(o.report.unreadRecords, 0) << label;
                        }
                        if (o.report.unreadRecords > 0) {
                            EXPECT_GT(o.messages, 0u) << label;
                        }
                        continue;
                    }
                    // Not complete: the user has been told, and a file that was begun ends
                    // with the totals of what was read.
                    EXPECT_GT(o.messages, 0u) << label;
                    if (setCall) {
                        EXPECT_TRUE(o.stopShown) << label;
                    }
                    if (o.fileExists && !o.file.empty()) {
                        EXPECT_TRUE(EndsWith(o.file, Totals(run.daysRead, run.recordsRead)))
                            << label;
                    }
                }
            }
        }
    }
    std::printf("fault sweep: %d runs\n", runs);
}

INSTANTIATE_TEST_SUITE_P(Backends, FaultSweep, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& backend) {
                             return backend.param ? "Server" : "Folder";
                         });

}  // namespace

// WriteReport: the seven tables, the report file with its header and totals, the walk, and
// the ending that every way out goes through.
#include "report/run_report.h"

#include <cstdio>
#include <memory>

#include "common/calendar.h"
#include "db/db_messages.h"
#include "qlm32.h"
#include "qlmdb32.h"
#include "report/progress.h"
#include "report/report_options.h"
#include "report/report_output.h"
#include "report/report_tables.h"
#include "report/report_texts.h"
#include "report/report_walk.h"
#include "report/run_audit.h"

namespace {

// The output path as a terminated text, never read past its field.
struct PathText {
    // One byte more than the field, so that a path filling all of it still ends in a zero.
    char text[kOutputPathSize + 1];
};
PathText OutputPathOf(const ReportOptions& options) {
    // The braces zero the whole array. The copy below adds no terminator, so the zeros behind the
    // copied text are what ends it.
    PathText path{};
    const auto field = record_bytes::ReadText(reinterpret_cast<const uint8_t*>(options.outputPath),
                                              0, kOutputPathSize);
    field.copy(path.text, kOutputPathSize);
    return path;
}

// A walk that stopped early is no complete report: the user learns where and why, and where
// the rows read until then are.
void ReportStoppedWalk(int16_t status, const char* stoppedPath, const char* reportPath) {
    char day[12] = {};
    DateToText(day, g_progressState.currentDay);
    if (status == XRB_NO_ANSWER) {
        char reason[256] = {};
        if (XRB_GetLastReasonText(reason, sizeof reason) == 0) {
            // A report job's engine noted which server it was, in its own process.
            char place[260] = {};
            QLM_GetDataPath(place, sizeof place);
            // The cap of 150 keeps the sentence whole: its fixed words take 78 characters, so at
            // most 228 of the 256 bytes are used before the terminator.
            std::snprintf(reason, sizeof reason,
                          "The practice server %.150s did not answer within the time limit: "
                          "check that it runs.",
                          place);
        }
        ShowMessageBox("The report stopped on %s.\n%s\nThe rows read until then are in [%s].", day,
                       reason, stoppedPath);
        return;
    }
    ShowMessageBox(
        "The report stopped on %s: database error %d.\n"
        "The rows read until then are in [%s], with its totals; [%s] was not replaced.",
        day, status, stoppedPath, reportPath);
}

}  // namespace

// Once the start entry is written there is no early return. A failure sets result and outcome and
// falls through to the shared ending, so that the tables are closed and the end entry is written.
ReportOutcome WriteReport(HWND window, const ReportOptions& options, ReportJobs* jobs) {
    const int32_t auditEntry = AuditRunStart(options);
    if (auditEntry == 0) {
        return {0, 0, 0};
    }
    const PathText path = OutputPathOf(options);
    int32_t result = 1;
    RunOutcome outcome = RunOutcome::Written;
    const std::unique_ptr<ReportOutput> output = MakeReportOutput(path.text);
    bool waitCursor = false;
    bool writeFailureShown = false;
    // Stands for a walk that never began: when opening fails, the ending below still reads its end
    // and its counts.
    WalkResult walk{WalkEnd::Completed, 0, 0, 0};
    // Can be called twice in one run, for a failed walk and again for the failed close after it;
    // the flag keeps that to one message.
    const auto reportWriteFailure = [&] {
        if (!writeFailureShown) {
            ShowMessageBox("Cannot write [%s]", path.text);
            writeFailureShown = true;
        }
        result = 0;
        outcome = RunOutcome::WriteFailed;
    };

    if (!OpenReportTables()) {
        result = 0;
        outcome = RunOutcome::OpenFailed;
    } else if (!output->Create(path.text)) {
        ShowMessageBox("Cannot open [%s]\n%s", path.text, output->Refusal().c_str());
        result = 0;
        outcome = RunOutcome::OpenFailed;
    } else {
        output->WriteHeader(options);
        CurrentProgressSink().SetWaitCursor();
        waitCursor = true;
        walk = jobs != nullptr ? jobs->Walk(window, *output)
                               : WalkProcedureLog(window, options, *output);
        if (walk.end == WalkEnd::WriteFailed) {
            reportWriteFailure();
        } else if (walk.end == WalkEnd::EngineError) {
            // No message yet: it has to name where the rows are, and that is asked of the output
            // after CloseStopped.
            result = 0;
            outcome = RunOutcome::EngineStopped;
        }
    }

    if (output->IsOpen()) {
        const bool stopped = walk.end == WalkEnd::EngineError;
        // After a failed write the totals are left out, but the file is still closed below.
        if (!output->Failed()) {
            output->WriteTotals({g_progressState.daysRead, g_progressState.recordsRead, stopped,
                                 g_progressState.currentDay, walk.status});
        }
        // A close that fails after an engine error changes the outcome from EngineStopped to
        // WriteFailed, and the user gets the write message in place of the one about the stop.
        if (!(stopped ? output->CloseStopped() : output->Close())) {
            reportWriteFailure();
        } else if (stopped) {
            ReportStoppedWalk(walk.status, output->PlacedPath().c_str(), path.text);
        }
    }
    // Reached on each way through, also when OpenReportTables returned false.
    CloseReportTables();
    if (waitCursor) {
        CurrentProgressSink().RestoreCursor();
    }
    // A stopped walk counts here although its result is 0: its file was closed under its own path,
    // so the audit entry records that path and hash. Both are read after the close.
    const bool written = outcome == RunOutcome::Written || outcome == RunOutcome::EngineStopped;
    const EndedFile ended =
        written ? EndedFile{output->PlacedPath(), output->Sha256Hex()} : EndedFile{};
    // A report whose end entry is missing does not count as a success, even with its file
    // complete.
    if (AuditRunEnd(auditEntry, outcome, walk.unreadRecords, g_progressState, ended) == 0) {
        result = 0;
    }
    ForcedRepaint(window, true);
    return {result, walk.unreadRecords, walk.rowsWithMissingRecords};
}

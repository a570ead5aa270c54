// RunReport: the questions, the seven tables, the report file with its header and totals,
// and the ending that every way out after the confirmation goes through.
#include "report/run_report.h"

#include <iterator>

#include "db/db_messages.h"
#include "db/table_desc.h"
#include "db/tables.h"
#include "report/progress.h"
#include "report/report_file.h"
#include "report/report_options.h"
#include "report/report_texts.h"
#include "report/report_walk.h"
#include "report/run_prompts.h"

namespace {

constexpr const TableDesc* kOpenOrder[] = {&ProcLogTable,    &PatientTable, &ProcCodeTable,
                                           &DefinitionTable, &AccountTable, &CoverageTable,
                                           &InsPlanTable};
constexpr const TableDesc* kCloseOrder[] = {&CoverageTable, &AccountTable,  &ProcLogTable,
                                            &PatientTable,  &ProcCodeTable, &DefinitionTable,
                                            &InsPlanTable};

bool OpenReportTables() {
    for (const TableDesc* table : kOpenOrder) {
        if (OpenTable(*table) == 0) {
            return false;
        }
    }
    return true;
}

// The output path as a terminated text, never read past its field.
struct PathText {
    char text[kOutputPathSize + 1];
};
PathText OutputPathOf(const ReportOptions& options) {
    PathText path{};
    const auto field = record_bytes::ReadText(reinterpret_cast<const uint8_t*>(options.outputPath),
                                              0, kOutputPathSize);
    field.copy(path.text, kOutputPathSize);
    return path;
}

}  // namespace

int32_t RunReport(HWND window) {
    if (ShowReportOptionsDialog(window) != 1) {
        return 0;
    }
    if (ConfirmReportRun(window) != QLM_IDOK) {
        return 0;
    }
    const ReportOptions options = g_reportOptions;
    const PathText path = OutputPathOf(options);
    int32_t result = 1;
    ReportFile file;
    bool waitCursor = false;
    bool writeFailureShown = false;
    const auto reportWriteFailure = [&] {
        if (!writeFailureShown) {
            ShowMessageBox("Cannot write [%s]", path.text);
            writeFailureShown = true;
        }
        result = 0;
    };

    if (!OpenReportTables()) {
        result = 0;
    } else if (!file.Create(path.text)) {
        ShowMessageBox("Cannot open [%s]\n%s", path.text, file.Refusal().c_str());
        result = 0;
    } else {
        file.WriteText(ComposeHeader(options));
        CurrentProgressSink().SetWaitCursor();
        waitCursor = true;
        if (WalkProcedureLog(window, options, file) == WalkEnd::WriteFailed) {
            reportWriteFailure();
        }
    }

    if (file.IsOpen()) {
        if (!file.Failed()) {
            file.WriteText(ComposeTotals(g_progressState.daysRead, g_progressState.recordsRead));
        }
        if (!file.Close()) {
            reportWriteFailure();
        }
    }
    for (const TableDesc* table : kCloseOrder) {
        CloseTable(*table);
    }
    if (waitCursor) {
        CurrentProgressSink().RestoreCursor();
    }
    g_progressState.showProgress = 1;
    CurrentProgressSink().ForceRepaint(window);
    g_progressState.showProgress = 0;
    return result;
}

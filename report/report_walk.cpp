// The report's walk in its own process: one day after the other through one reader, the
// progress counted as it goes.
#include "report/report_walk.h"

#include "common/calendar.h"
#include "report/day_reader.h"
#include "report/progress.h"

bool NextWalkDay(DateNum& day, DateNum last) {
    const DateNum previous = day;
    // StepDate changes day in place, so the old value is kept to compare with. Without day >
    // previous, a calendar that stops moving would keep the walk on one day forever. Testing day <
    // last first leaves day unmoved on the last day.
    return day < last && StepDate(&day, 1, 1) != 0 && day > previous;
}

WalkResult WalkProcedureLog(HWND window, const ReportOptions& options, RowSink& rows) {
    g_progressState.daysRead = 0;
    g_progressState.recordsRead = 0;
    g_progressState.recordsWritten = 0;
    // One reader serves the whole range, and each way out takes its two counts from it.
    DayReader reader(window, options, rows);
    for (DateNum day = options.fromDate; day <= options.toDate;) {
        ++g_progressState.daysRead;
        // Set before the day is read, so that after an engine error it names the day that stopped
        // the walk; daysRead includes that day too.
        g_progressState.currentDay = day;
        ForcedRepaint(window, true);
        int16_t status = 0;
        const DayEnd end = reader.ReadDay(day, status);
        if (end == DayEnd::WriteFailed) {
            return {WalkEnd::WriteFailed, 0, reader.unreadRecords(), reader.rowsWithMissingRecords()};
        }
        if (end == DayEnd::EngineError) {
            return {WalkEnd::EngineError, status, reader.unreadRecords(),
                    reader.rowsWithMissingRecords()};
        }
        if (!NextWalkDay(day, options.toDate)) {
            break;
        }
    }
    return {WalkEnd::Completed, 0, reader.unreadRecords(), reader.rowsWithMissingRecords()};
}

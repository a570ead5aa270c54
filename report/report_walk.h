// Internal to the report run: the day-by-day walk of the procedure log, over tables and an
// output that WriteReport has opened, in its own process or split over report jobs.
#pragma once

#include <cstdint>

#include "qlm32.h"
#include "report/report_options.h"
#include "report/report_output.h"

enum class WalkEnd {
    Completed,    // every day of the range was read
    EngineError,  // the engine answered an error other than 101, or 160 on every repeat of
                  // a call: the walk stopped on g_progressState.currentDay
    WriteFailed   // a write to the report's output failed
};

struct WalkResult {
    WalkEnd end;
    int16_t status;         // EngineError: the engine's last error
    // Records whose row lacks data of a lookup that stayed busy or failed, or that a billing
    // type not read may have dropped.
    int32_t unreadRecords;
    // Rows that refer to a record the database does not hold (a patient, guarantor, account,
    // code, definition, coverage or plan): their cells are blank, as the data is stored.
    int32_t rowsWithMissingRecords;
};

// The day after day in a walk of the range to last: false when day was last, or when the
// library's calendar ends there (a day past its last year comes back as 0, or not moved).
bool NextWalkDay(DateNum& day, DateNum last);

// Walks the days from options.fromDate to options.toDate, writing a row to rows for every
// record that passes the filters, and keeps g_progressState. Repaints window through the
// current progress sink. The seven report tables must be open (or have failed silently:
// then every read answers an error).
WalkResult WalkProcedureLog(HWND window, const ReportOptions& options, RowSink& rows);

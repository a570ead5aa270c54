// Internal to the report run: the day-by-day walk of the procedure log with its filters,
// lookups and rows, over tables and a file that RunReport has opened.
#pragma once

#include "qlm32.h"
#include "report/report_file.h"
#include "report/report_options.h"

enum class WalkEnd {
    Completed,    // every day of the range was read
    EngineError,  // the engine answered an error other than 101 and 160: the walk stopped
    WriteFailed   // a write to the report file failed
};

// Walks the days from options.fromDate to options.toDate, writing a row to file for every
// record that passes the filters, and keeps g_progressState. Repaints window through the
// current progress sink. The seven report tables must be open (or have failed silently:
// then every read answers an error).
WalkEnd WalkProcedureLog(HWND window, const ReportOptions& options, ReportFile& file);

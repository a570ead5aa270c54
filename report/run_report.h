// The report itself, once the user has chosen the options and confirmed: the seven tables,
// the report file with its header, the walk, the totals and the ending. The main window and
// the batch tool both call it with the options they took.
#pragma once

#include <cstdint>

#include "qlm32.h"
#include "report/report_jobs.h"
#include "report/report_options.h"

struct ReportOutcome {
    // 1 when the report file was written to its end; 0 when a table or the file failed to
    // open, a write failed, or the walk stopped on an engine error (the user has been told).
    int32_t result;
    // Records whose row lacks data of a read that stayed busy or failed (written from an empty
    // record, or dropped by a billing type not read).
    int32_t unreadRecords;
    // Rows that refer to records the database does not hold; their cells are blank.
    int32_t rowsWithMissingRecords;
};

// Writes the report of options, reporting progress to window through CurrentProgressSink()
// and telling the user of failures over the active window. The database session must have
// been started by the caller (InitDatabase); the run opens and closes its own tables.
// g_progressState holds the run's figures afterwards. With jobs (started for the same
// options), the walk is theirs; the rest of the run, its file and its audit entries stay
// in this process.
ReportOutcome WriteReport(HWND window, const ReportOptions& options, ReportJobs* jobs = nullptr);

// The report run's entries in the suite's audit trail: one before the run begins (who, where,
// which options, which file) and one when it ends (how it ended, its figures, the file's
// SHA-256). A run whose first entry cannot be written does not start. No patient text goes
// into either entry.
#pragma once

#include <cstdint>
#include <string>

#include "report/progress.h"
#include "report/report_options.h"

enum class RunOutcome {
    Written,        // the file was written to its end
    EngineStopped,  // the walk stopped on an engine error; the file ends with its totals
    WriteFailed,    // a write to the file failed
    OpenFailed      // a table or the file would not open
};

// Writes the run's start entry: the program, the options as the header prints them and the
// output path. Returns the entry's number; 0 when the trail cannot be written, after telling
// the user why and that the report was not started.
int32_t AuditRunStart(const ReportOptions& options);
// The file a run ended with: where it is and its SHA-256; both empty unless it was written
// to its end.
struct EndedFile {
    std::string path;
    std::string sha256;
};
// Writes the end entry of the run whose start entry is startEntry: the outcome (with the
// count of records not read in full, when there are any), the days and records read, the
// rows written, and the file. Returns 1, or 0 after telling the user that the trail missed
// the run's end.
int32_t AuditRunEnd(int32_t startEntry, RunOutcome outcome, int32_t unreadRecords,
                    const ProgressState& progress, const EndedFile& file);

// The process-wide report settings, with their program-start values.
#include "report/report_options.h"

ReportOptions DefaultReportOptions() {
    ReportOptions options{};
    options.dateKind = DateKind::Entry;
    options.recordKind = RecordKind::All;
    return options;
}

ReportOptions g_reportOptions = DefaultReportOptions();

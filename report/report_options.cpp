// The process-wide report settings, with their program-start values.
#include "report/report_options.h"

ReportOptions DefaultReportOptions() {
    ReportOptions options{};
    options.dateKind = 1;
    options.recordKind = 1;
    return options;
}

ReportOptions g_reportOptions = DefaultReportOptions();

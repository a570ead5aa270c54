// Internal to the report run: asking through the installed seams of run_report.h.
#pragma once

#include "report/run_report.h"

// The installed options dialog's answer; 0 when none is installed.
int ShowReportOptionsDialog(HWND window);
// The installed confirmation's answer (QLM_IDOK to run).
int ConfirmReportRun(HWND window);

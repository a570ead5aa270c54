// Opening a finished report file in the spreadsheet, or in the word processor when the
// spreadsheet cannot be started, through the utility library's launcher.
#pragma once

#include <string>

#include "qlm32.h"

// The command line that starts program with path as its one argument: "program \"path\""
// for an ordinary path; quotes and the backslashes before them are escaped as the launcher's
// splitting expects, so no path can add or change arguments.
std::string ViewerCommandLine(const char* program, const char* path);

// Starts "excel.exe" with path; if that program cannot be started, "winword.exe"; if neither
// can, shows "Cannot Execute Excel or Word!" over owner. Returns 1 when a viewer was started,
// 0 otherwise.
int OpenReportFile(HWND owner, const char* path);

// The seams that main installs before start-up: the options dialog, which the report run asks
// through and which command 1002 opens by itself.
#pragma once

#include "report/run_report.h"

// Installs the options dialog for the report run and for command 1002. An empty function
// removes it (the run then behaves as if the user cancelled). Lives for the whole process.
void InstallOptionsDialog(OptionsDialogFunction dialog);

// Opens the installed options dialog modally over window. Returns its result: 1 when the
// user pressed OK (g_reportOptions filled), 0 when cancelled or when none is installed.
int OpenOptionsDialog(HWND window);

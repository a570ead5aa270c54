// The seams that main installs before start-up: the options dialog, which Generate Report
// asks through and which command 1002 opens by itself.
#pragma once

#include <functional>

#include "qlm32.h"

// Shows the options dialog modally over window. Returns 1 when the user pressed OK and
// g_reportOptions has been filled, anything else when the user cancelled.
using OptionsDialogFunction = std::function<int(HWND window)>;

// Installs the options dialog for the report command and for command 1002. An empty
// function removes it (a report then behaves as if the user cancelled). Lives for the whole
// process.
void InstallOptionsDialog(OptionsDialogFunction dialog);

// Opens the installed options dialog modally over window. Returns its result: 1 when the
// user pressed OK (g_reportOptions filled), 0 when cancelled or when none is installed.
int OpenOptionsDialog(HWND window);

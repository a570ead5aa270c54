// The report run: asks for the options, confirms, walks the procedure log day by day and
// writes the report file. Called by the main window's Generate Report command and by the
// batch tool; the two ways of asking the user are seams that each of them installs.
#pragma once

#include <cstdint>
#include <functional>

#include "qlm32.h"

// Shows the options dialog modally over window. Returns 1 when the user pressed OK and
// g_reportOptions has been filled, anything else when the user cancelled.
using OptionsDialogFunction = std::function<int(HWND window)>;
// Asks "Run Daybrook?" over window. Returns the button: QLM_IDOK runs the report.
using ConfirmRunFunction = std::function<int(HWND window)>;

// Installs the options dialog. Until one is installed (or after an empty function is
// installed) the run has no dialog and behaves as if the user cancelled it.
void SetOptionsDialog(OptionsDialogFunction dialog);
// Installs the confirmation. The default asks through corvane::ShowBox (caption "Daybrook",
// QLM_MB_OKCANCEL); an empty function restores the default.
void SetConfirmRun(ConfirmRunFunction confirm);

// Runs one report with the installed options dialog and confirmation, reporting progress
// to window through CurrentProgressSink(). Returns 1 when the report file was written to
// its end (also when the walk stopped early on an engine error), 0 when the user cancelled,
// a table or the file failed to open, or a write to the file failed (the user has been
// told of the last three). The database session must have been started by the caller
// (InitDatabase); the run opens and closes its own tables. g_progressState holds the run's
// figures afterwards.
int32_t RunReport(HWND window);

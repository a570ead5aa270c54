// The frame of every report command around the run: the exclusive-use probe with its stop
// message, and the session end. The main window and the batch tool both go through it.
#pragma once

#include "qlm32.h"

// After InitDatabase: makes sure that no other module of the suite holds the database.
// Returns true when none does (the report may run; end it with EndReportSession). Otherwise
// shows "A Corvane module is still active, "Daybrook" cannot run." over owner, ends the
// session and returns false.
bool ClaimDatabaseForReport(HWND owner);

// Closes the probe and ends the session: the last step of a command that claimed the
// database.
void EndReportSession();

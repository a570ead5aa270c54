// The database access layer's messages: each table's numbered open-failure and close-failure
// messages, and the program's plain formatted message box.
#pragma once

#include <cstdint>

// Tells the user that the table numbered firstKeyNo failed to open with error and file (the
// table's message 3062..3084 over the active window); firstKeyNo 0 is the database as a whole:
// QLM_DBFindErr over the desktop. Returns 1.
int16_t ReportOpenError(int16_t firstKeyNo, int16_t error, int16_t file);

// Tells the user that the table numbered firstKeyNo failed to close (message 3086..3108, or
// 3205 for firstKeyNo 0) with error and file. Returns 1.
int16_t ReportCloseError(int16_t firstKeyNo, int16_t error, int16_t file);

// Tells the user why the engine refused the database or a session: `what` (what could not be
// done), then the engine's reason for its last refusal, in the program's plain message box.
// Returns 1.
int16_t ReportEngineRefusal(const char* what);

// Formats like printf into 256 bytes (the text cut at 255 characters) and shows it over the
// active window with the title "Message" and an OK button. Returns 1.
int16_t ShowMessageBox(const char* format, ...) __attribute__((format(printf, 1, 2)));

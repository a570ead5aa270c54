// The program's entry after main has built the application object: start-up checks in their
// fixed order, then the main window's event loop.
#pragma once

#include <cstdint>

#include "qlm32.h"

// Show commands of the desktop, as WinMain receives them.
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;

// The program's instance, kept by WinMain before the main window exists; the options dialog
// and its pickers load their templates from it. Null until then.
extern HINSTANCE g_programInstance;

// The exit code of a start-up that InitDatabase stopped (the profile refused, no database,
// another module active), as the batch tool's.
inline constexpr int kStartupRefused = 4;

// Runs the program: the wrapper library's update check (1 = stop: returns -1, no window),
// InitDatabase (failure: returns kStartupRefused), the hidden main window, the sign-on loop (message 3001
// after every refusal; closing it returns 0), the backup warning (Cancel returns 0; the
// window is never shown), then shows the window and runs the event loop until it ends.
// Returns the process exit code. previous and commandLine are not used. Needs a QApplication.
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand);

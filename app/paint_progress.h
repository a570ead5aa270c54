// The main window's paint handler: the report run's progress text, drawn only while the run
// asks for it (g_progressState.showProgress == 1).
#pragma once

#include <cstdint>

#include "qlm32.h"

// Size of the progress text buffer, terminating zero included.
inline constexpr int kProgressTextSize = 200;

// Writes the progress text of g_progressState and the range of g_reportOptions into text
// (kProgressTextSize bytes, cut to fit): the range, the day being read and the three counters,
// one per line. Returns the length written.
int FormatProgressText(char* text);

// Paints window (a widget, called from its paint event): draws the progress text centred
// horizontally from the top of the widget when g_progressState.showProgress is 1, and
// nothing otherwise (the background stays as the widget filled it). Returns 1.
int32_t PaintProgress(HWND window);

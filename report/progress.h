// The report run's progress counters and the sink through which it forces the owner window
// to repaint them and sets the wait cursor. The main window and the batch tool implement
// the sink; the run itself knows nothing of any window system.
#pragma once

#include <cstdint>

#include "qlm32.h"

struct ProgressState {
    int32_t showProgress;    // 1 while a forced repaint is to draw the progress text
    int32_t daysRead;        // days begun in the current run
    DateNum currentDay;      // the day being read
    int32_t recordsRead;     // procedure-log records taken from the engine in this run
    int32_t recordsWritten;  // report rows written in this run
};

// The process-wide instance, zero at program start. Written only by the report run, read
// by the paint handler (or the batch tool's progress bar). The counters keep their values
// after a run. Single-threaded use only.
extern ProgressState g_progressState;

// What the run needs of the window it reports to. Every call comes from the run's thread,
// synchronously; none may pump messages or call back into the run.
class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    // A forced repaint of window (invalidate without erase, then update at once). The run
    // sets g_progressState.showProgress to 1 before the call when this repaint is to draw
    // the text and sets it back to 0 after the call; the painter draws only when it is 1.
    virtual void ForceRepaint(HWND window) = 0;
    // Sets the wait cursor, remembering the cursor it replaces.
    virtual void SetWaitCursor() = 0;
    // Restores the cursor remembered by SetWaitCursor; called only after SetWaitCursor.
    virtual void RestoreCursor() = 0;
};

// The sink in use: one that does nothing until another is installed.
ProgressSink& CurrentProgressSink();
// Installs a sink (not owned; it must outlive every run); nullptr restores the silent one.
void SetProgressSink(ProgressSink* sink);

// A forced repaint of window through the current sink, drawing the progress text when draw
// is true (showProgress 1 for the call, 0 after it).
void ForcedRepaint(HWND window, bool draw);

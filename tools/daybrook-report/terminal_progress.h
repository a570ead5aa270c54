// The batch tool's progress: on a terminal, a bar with the day being read and the counters,
// redrawn whenever the report run asks for a drawing repaint.
#pragma once

#include "report/progress.h"

class TerminalProgress final : public ProgressSink {
  public:
    // Draws on stderr when it is a terminal; otherwise draws nothing.
    TerminalProgress(DateNum fromDate, DateNum toDate);

    void ForceRepaint(HWND window) override;
    void SetWaitCursor() override {}
    void RestoreCursor() override {}
    // Ends the bar's line, if a bar was drawn.
    void Finish();

  private:
    bool onTerminal_;
    DateNum fromDate_;
    DateNum toDate_;
    bool drawn_ = false;
};

// The process-wide progress counters and the installable progress sink.
#include "report/progress.h"

// Holds the run's counters and forwards forced repaints to the installed sink; a silent one stands
// in otherwise, so g_sink is never null.
ProgressState g_progressState{};

namespace {

class SilentSink final : public ProgressSink {
  public:
    void ForceRepaint(HWND) override {}
    void SetWaitCursor() override {}
    void RestoreCursor() override {}
};

SilentSink g_silentSink;
ProgressSink* g_sink = &g_silentSink;

}  // namespace

ProgressSink& CurrentProgressSink() {
    return *g_sink;
}

void SetProgressSink(ProgressSink* sink) {
    g_sink = sink != nullptr ? sink : &g_silentSink;
}

void ForcedRepaint(HWND window, bool draw) {
    if (draw) {
        g_progressState.showProgress = 1;
    }
    CurrentProgressSink().ForceRepaint(window);
    // Reset so that a paint outside a forced repaint draws no progress text.
    g_progressState.showProgress = 0;
}

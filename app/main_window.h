// The program's only top-level window: a menu bar with Generate Report, a white client area
// that shows the report's progress, and the progress sink the report run repaints through.
#pragma once

#include <QMainWindow>
#include <chrono>
#include <cstdint>

#include "report/progress.h"

class ProgressView;

class MainWindow final : public QMainWindow, public ProgressSink {
    Q_OBJECT
  public:
    // Object name of the window: the window class of the desktop program.
    static constexpr const char* kClassName = "TallyRun";

    // Creates the window hidden: caption "Daybrook", 500 x 150 at 20,70, icon TALLYRUN, the
    // menu TALLYRUNM.
    MainWindow();
    ~MainWindow() override;

    // This window as the suite's window handle; valid while the window lives.
    HWND Handle();

    // A command as the menu or a sender gives it: 1001 generates a report, 1002 opens the
    // options dialog (without touching the database); every other number does nothing. A
    // 1001 while one runs does nothing; a close request during it is kept until it ends,
    // and the window then closes.
    void Command(int command);

    // The client area, below the menu bar, where the progress text is painted.
    QWidget* ClientArea() const;

    // ProgressSink: a repaint that would draw nothing is skipped (it would change nothing on
    // screen); drawing ones are held to one per kMinDrawInterval, and each first lets the
    // window system's events through except user input (exposes, resizes, pending paints
    // of the whole window) while the run stays on this thread. When a run that drew
    // returns, its final figures are drawn once more after the uncovering its own dialogs
    // left queued, so they stay on screen until the window is next resized or uncovered.
    void ForceRepaint(HWND window) override;
    void SetWaitCursor() override;
    void RestoreCursor() override;

    static constexpr std::chrono::milliseconds kMinDrawInterval{16};

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void GenerateReport();
    void DrawFinalFigures();
    void DrawNow();

    ProgressView* view_;
    bool watchingExposes_ = false;
    bool runDrew_ = false;
    bool running_ = false;
    bool closeRequested_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

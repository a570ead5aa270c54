// The main window: its commands, Generate Report with the exclusive-use probe and the viewer
// launch, and the progress sink of the report run.
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QWindow>
#include <string>

#include "app/paint_progress.h"
#include "app/program_seams.h"
#include "app/report_viewer.h"
#include "common/steady_clock.h"
#include "db/sessions.h"
#include "db/tables.h"
#include "desktop.h"
#include "qt_window.h"
#include "report/exclusive_use.h"
#include "report/report_options.h"
#include "report/run_report.h"
#include "resources/app/app_resources.h"

namespace {

// The options, the confirmation, then the report of the options taken, which are left in
// options. Its result is 1 when the file was written to its end, 0 when the user cancelled or
// the run failed (and said so).
ReportOutcome RunReport(HWND window, ReportOptions& options) {
    if (OpenOptionsDialog(window) != 1) {
        return {0, 0, 0};
    }
    // The run's own value: an options dialog opened while it runs changes only the record.
    options = g_reportOptions;
    if (MessageBox(window, "Run Daybrook?", "Daybrook", QLM_MB_OKCANCEL) != QLM_IDOK) {
        return {0, 0, 0};
    }
    return WriteReport(window, options);
}

// A written report with rows that lack data (a record in use whose prompt was cancelled, or
// a read that failed) is said before the file opens, as the batch tool says it.
void TellRecordsNotReadInFull(HWND window, int32_t unreadRecords) {
    const std::string text = "Records not read in full: " + std::to_string(unreadRecords) +
                             "\nTheir rows in the report are missing or incomplete.";
    MessageBox(window, text.c_str(), "Daybrook", QLM_MB_OK | QLM_MB_ICONEXCLAMATION);
}

}  // namespace

// The client area: white, painted by PaintProgress.
class ProgressView final : public QWidget {
  public:
    explicit ProgressView(QWidget* parent) : QWidget(parent) {
        setAutoFillBackground(true);
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
    }

  protected:
    void paintEvent(QPaintEvent*) override { PaintProgress(WindowFromWidget(this)); }
};

MainWindow::MainWindow() : view_(new ProgressView(this)) {
    setObjectName(kClassName);
    setWindowTitle("Daybrook");
    setWindowIcon(ProgramIcon());
    setCentralWidget(view_);
    // Qt's own bar: a global menu of the desktop would drop a command that has no drop-down.
    menuBar()->setNativeMenuBar(false);
    for (const MenuCommand& item : TallyRunMenu()) {
        QAction* action = menuBar()->addAction(QString::fromLatin1(item.text));
        const int command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { Command(command); });
    }
    move(20, 70);
    resize(500, 150);
}

MainWindow::~MainWindow() = default;

HWND MainWindow::Handle() {
    return WindowFromWidget(this);
}

QWidget* MainWindow::ClientArea() const {
    return view_;
}

void MainWindow::Command(int command) {
    if (command == kCommandGenerateReport) {
        // The window system's work goes on during a run; what it brings never starts another.
        if (running_) {
            return;
        }
        running_ = true;
        // Input to this window is dropped while the run holds the thread (see eventFilter).
        qApp->installEventFilter(this);
        GenerateReport();
        qApp->removeEventFilter(this);
        running_ = false;
        if (closeRequested_) {
            closeRequested_ = false;
            close();
        }
    } else if (command == kCommandOptionsDialog) {
        OpenOptionsDialog(Handle());
    }
}

void MainWindow::GenerateReport() {
    if (InitDatabase() == 0 || !ClaimDatabaseForReport(Handle())) {
        return;
    }
    runDrew_ = false;
    ReportOptions options = DefaultReportOptions();
    const ReportOutcome outcome = RunReport(Handle(), options);
    DrawFinalFigures();
    if (outcome.result == 1) {
        if (outcome.unreadRecords > 0) {
            TellRecordsNotReadInFull(Handle(), outcome.unreadRecords);
        }
        if (options.autoLaunch != 0) {
            OpenReportFile(Handle(), options.outputPath);
        } else {
            MessageBox(Handle(), "Report Complete!", "Procedure Log Report",
                       QLM_MB_OK | QLM_MB_ICONINFORMATION);
        }
    }
    EndReportSession();
}

void MainWindow::ForceRepaint(HWND) {
    if (g_progressState.showProgress != 1) {
        return;
    }
    runDrew_ = true;
    if (SteadyNow() - lastDraw_ < kMinDrawInterval) {
        return;
    }
    // The run holds the user-interface thread: let the window system's exposes, resizes,
    // pending paints (the menu bar's too) and close requests through, then draw the figures.
    // Input to this window is dropped meanwhile; held back instead, as ExcludeUserInputEvents
    // holds it, a close request of the window manager would wait for a later event of the
    // display that may never come, or meet a modal box that drops it.
    QCoreApplication::processEvents();
    DrawNow();
}

void MainWindow::DrawFinalFigures() {
    if (!runDrew_) {
        return;
    }
    // The options dialog and the confirmation left the uncovering of this window queued; the
    // desktop paints that before the run's first drawing, here it would arrive only after the
    // run and wipe the figures. Let it paint now (input to this window is dropped), then draw
    // the final figures as the run's last forced repaint did.
    QCoreApplication::processEvents();
    g_progressState.showProgress = 1;
    DrawNow();
    g_progressState.showProgress = 0;
}

void MainWindow::DrawNow() {
    view_->repaint();
    lastDraw_ = SteadyNow();
}

void MainWindow::SetWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void MainWindow::RestoreCursor() {
    QApplication::restoreOverrideCursor();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        // Kept until the report command ends, which then closes the window.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::exit(0);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!watchingExposes_ && windowHandle() != nullptr) {
        windowHandle()->installEventFilter(this);
        watchingExposes_ = true;
    }
}

// An uncovered window is painted afresh, as the desktop does, rather than from the backing
// store: outside a run that leaves the client area white.
//
// During a run this filters the whole application: input to this window or its menu bar
// would start commands inside the run, so it is dropped; the modal boxes of the run get
// theirs.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (running_ && event->isInputEvent()) {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (watched == windowHandle() || (widget != nullptr && widget->window() == this)) {
            return true;
        }
    }
    if (event->type() == QEvent::Expose && watched == windowHandle()) {
        view_->update();
    }
    return QMainWindow::eventFilter(watched, event);
}

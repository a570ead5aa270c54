// Tests of the progress text and its painting on a real main window: the exact text, forced
// repaints that draw or leave the window as it was, repaints the system asks for, and the
// final figures of a real run reaching the screen.
#include <QExposeEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstring>
#include <functional>

#include "app/main_window.h"
#include "app/paint_progress.h"
#include "app/program_seams.h"
#include "app_suite.h"
#include "report/progress.h"
#include "report/report_options.h"
#include "tests/support/manual_clock.h"

using daybrook::testing::AppSuite;
using daybrook::testing::ManualSteadyClock;

namespace {

// The client area as it is on screen (the platform's backing store, not a fresh rendering).
QImage OnScreen(MainWindow& window) {
    const QRect area = window.ClientArea()->geometry();
    return window.screen()
        ->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool AllWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                return false;
            }
        }
    }
    return !image.isNull();
}

// The options dialog's answer for a run over the first days of March 2024 in the fixture.
ReportOptions MarchOptions(AppSuite& suite, int16_t days) {
    ReportOptions options = DefaultReportOptions();
    options.fromDate = QLM_DateIn(2024, 3, 1);
    options.toDate = QLM_DateIn(2024, 3, days);
    std::strcpy(options.fromProvider, kAllProviders);
    std::strcpy(options.toProvider, kAllProviders);
    const std::string path = suite.ExportFolder() + "tallyrun.txt";
    std::strcpy(options.outputPath, path.c_str());
    return options;
}

// Makes window the run's progress sink, shows it and lets its first paint through; false
// when it is never exposed.
[[nodiscard]] bool ShownAsProgressSink(MainWindow& window) {
    SetProgressSink(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return false;
    }
    QCoreApplication::processEvents();
    return true;
}

void DrawingRepaint(MainWindow& window) {
    g_progressState.showProgress = 1;
    window.ForceRepaint(window.Handle());
    g_progressState.showProgress = 0;
}

// Counts the client area's paint events and keeps the text of the last one that drew.
class PaintRecorder : public QObject {
  public:
    explicit PaintRecorder(QWidget* area) { area->installEventFilter(this); }
    int drawn = 0;
    int blank = 0;
    QString lastDrawnText;
    std::function<void()> onDraw;  // called at each paint that draws

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (g_progressState.showProgress == 1) {
                ++drawn;
                char text[kProgressTextSize];
                FormatProgressText(text);
                lastDrawnText = QString::fromLatin1(text);
                if (onDraw) {
                    onDraw();
                }
            } else {
                ++blank;
            }
        }
        return false;
    }
};

// Passes a run's progress on to the window, counting the forced repaints that are to draw.
class CountingSink : public ProgressSink {
  public:
    explicit CountingSink(MainWindow* window) : window_(window) {}
    int drawingRepaints = 0;

    void ForceRepaint(HWND handle) override {
        drawingRepaints += g_progressState.showProgress == 1 ? 1 : 0;
        window_->ForceRepaint(handle);
    }
    void SetWaitCursor() override { window_->SetWaitCursor(); }
    void RestoreCursor() override { window_->RestoreCursor(); }

  private:
    MainWindow* window_;
};

// Counts the exposes a window handles while a run shows its progress.
class ExposeRecorder : public QObject {
  public:
    explicit ExposeRecorder(QWindow* window) { window->installEventFilter(this); }
    int duringRun = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose && g_progressState.showProgress == 1) {
            ++duringRun;
        }
        return false;
    }
};

}  // namespace

class ProgressPaintTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() {
        g_progressState = ProgressState{};
        g_reportOptions = DefaultReportOptions();
    }

    void theTextNamesTheRangeTheDayAndTheCounters() {
        g_reportOptions.fromDate = QLM_DateIn(2024, 3, 1);
        g_reportOptions.toDate = QLM_DateIn(2024, 12, 31);
        g_progressState = {0, 2, QLM_DateIn(2024, 3, 2), 150, 7};
        char text[kProgressTextSize];
        const int length = FormatProgressText(text);
        const char* expected =
            "[03/01/2024]-[12/31/2024]\n[03/02/2024] = Date Being Read\n[2] = Days Read\n"
            "[150] = Procedures Read\n[7] = Procedures Written";
        QCOMPARE(text, expected);
        QCOMPARE(length, int(std::strlen(expected)));

        g_progressState = {0, 2147483647, 0, -1, 2147483647};
        FormatProgressText(text);
        QCOMPARE(text,
                 "[03/01/2024]-[12/31/2024]\n[] = Date Being Read\n[2147483647] = Days "
                 "Read\n[-1] = Procedures Read\n[2147483647] = Procedures Written");
    }

    void forcedRepaintsDrawOnlyWhenAskedAndSystemRepaintsLeaveWhite() {
        ManualSteadyClock clock;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(AllWhite(OnScreen(window)));

        g_reportOptions.fromDate = QLM_DateIn(2024, 3, 1);
        g_reportOptions.toDate = QLM_DateIn(2024, 3, 4);
        g_progressState = {0, 1, QLM_DateIn(2024, 3, 1), 0, 0};
        DrawingRepaint(window);
        const QImage drawn = OnScreen(window);
        QVERIFY(!AllWhite(drawn));
        // The text starts at the top: the lowest rows stay white.
        QVERIFY(AllWhite(drawn.copy(0, drawn.height() - 4, drawn.width(), 4)));

        g_progressState.recordsRead = 99;
        clock.Advance(MainWindow::kMinDrawInterval);  // past the draw interval
        window.ForceRepaint(window.Handle());  // would draw nothing: the window stays as it was
        QCOMPARE(OnScreen(window), drawn);

        window.resize(520, 160);
        QTRY_VERIFY(AllWhite(OnScreen(window)));

        clock.Advance(MainWindow::kMinDrawInterval);
        DrawingRepaint(window);
        QVERIFY(!AllWhite(OnScreen(window)));
        QExposeEvent expose(QRegion(QRect(QPoint(0, 0), window.size())));
        QCoreApplication::sendEvent(window.windowHandle(), &expose);
        QTRY_VERIFY(AllWhite(OnScreen(window)));
    }

    void aRunDrawsAtMostOncePerIntervalAndEndsWithTheFinalFigures() {
        AppSuite suite;
        MainWindow window;
        QVERIFY(ShownAsProgressSink(window));
        InstallOptionsDialog([&suite](HWND) {
            g_reportOptions = MarchOptions(suite, 4);
            return 1;
        });
        PaintRecorder recorder(window.ClientArea());
        ManualSteadyClock clock;  // time stands still: only the run's first repaint draws

        window.Command(1001);

        QCOMPARE(g_progressState.daysRead, 4);
        QVERIFY(g_progressState.recordsRead > 0);
        char finalText[kProgressTextSize];
        FormatProgressText(finalText);
        QCOMPARE(recorder.lastDrawnText, QString::fromLatin1(finalText));
        QCOMPARE(recorder.blank, 0);  // no repaint that draws nothing reached the window
        QCOMPARE(recorder.drawn, 2);  // the first forced repaint, then the final figures
        QVERIFY(!AllWhite(OnScreen(window)));
    }

    void aRunDrawsEveryForcedRepaintOnceTheIntervalHasPassed() {
        AppSuite suite;
        MainWindow window;
        QVERIFY(ShownAsProgressSink(window));
        InstallOptionsDialog([&suite](HWND) {
            g_reportOptions = MarchOptions(suite, 4);
            return 1;
        });
        CountingSink counting(&window);
        SetProgressSink(&counting);
        PaintRecorder recorder(window.ClientArea());
        ManualSteadyClock clock;
        clock.AdvanceOnEachReading(MainWindow::kMinDrawInterval);

        window.Command(1001);

        QVERIFY(counting.drawingRepaints >= 2);
        QCOMPARE(recorder.drawn, counting.drawingRepaints + 1);  // and the final figures
        QCOMPARE(recorder.blank, 0);
    }

    // The window system's work reaches the window during a run: an uncovering (which
    // repaints the menu bar from the backing store, and the client area afresh) is handled
    // while the run goes on, not after it.
    void anUncoveringIsHandledDuringARun() {
        AppSuite suite;
        MainWindow window;
        QVERIFY(ShownAsProgressSink(window));
        InstallOptionsDialog([&suite, &window](HWND) {
            g_reportOptions = MarchOptions(suite, 4);
            QCoreApplication::postEvent(window.windowHandle(),
                                        new QExposeEvent(QRegion(window.menuBar()->geometry())));
            return 1;
        });
        ExposeRecorder exposes(window.windowHandle());
        window.Command(1001);
        QCOMPARE(g_progressState.daysRead, 4);
        QCOMPARE(exposes.duringRun, 1);
    }

    // What the window system's work brings during a run never starts a second run.
    void aGenerateReportDuringARunDoesNothing() {
        AppSuite suite;
        MainWindow window;
        QVERIFY(ShownAsProgressSink(window));
        int optionsCalls = 0;
        InstallOptionsDialog([&](HWND) {
            ++optionsCalls;
            g_reportOptions = MarchOptions(suite, 4);
            QTimer::singleShot(0, &window, [&window] { window.Command(1001); });
            return 1;
        });
        window.Command(1001);
        QCOMPARE(optionsCalls, 1);
        QCOMPARE(g_progressState.daysRead, 4);
    }

    // A close request that arrives during a run waits for its end, then closes the window.
    void aCloseDuringARunIsKeptUntilItEnds() {
        AppSuite suite;
        MainWindow window;
        QVERIFY(ShownAsProgressSink(window));
        bool visibleAtEachDraw = true;
        int draws = 0;
        InstallOptionsDialog([&suite, &window](HWND) {
            g_reportOptions = MarchOptions(suite, 4);
            QTimer::singleShot(0, &window, [&window] { window.close(); });
            return 1;
        });
        PaintRecorder recorder(window.ClientArea());
        recorder.onDraw = [&] {
            ++draws;
            visibleAtEachDraw = visibleAtEachDraw && window.isVisible();
        };
        window.Command(1001);
        char finalText[kProgressTextSize];
        FormatProgressText(finalText);
        QCOMPARE(g_progressState.daysRead, 4);
        QCOMPARE(recorder.lastDrawnText, QString::fromLatin1(finalText));
        QVERIFY(draws >= 1 && visibleAtEachDraw);
        QVERIFY(!window.isVisible());
    }

    // The dialogs of a run leave the window's uncovering queued until the event loop runs
    // again; it must not wipe the final figures the run has just drawn.
    void theFiguresOutlastTheUncoveringTheRunsDialogsLeft() {
        AppSuite suite;
        MainWindow window;
        QVERIFY(ShownAsProgressSink(window));
        InstallOptionsDialog([&suite, &window](HWND) {
            g_reportOptions = MarchOptions(suite, 1);
            QCoreApplication::postEvent(window.windowHandle(),
                                        new QExposeEvent(QRegion(0, 0, 100, 40)));
            return 1;
        });

        window.Command(1001);
        QCoreApplication::processEvents();

        QCOMPARE(g_progressState.daysRead, 1);
        QVERIFY(!AllWhite(OnScreen(window)));
    }
};

QTEST_MAIN(ProgressPaintTest)
#include "progress_paint_test.moc"

// Runs one report through the real main window, without a person: the options come from the
// command line through the options seam and every box is answered OK. Prints the run's time,
// so that the desktop program can be timed against the batch tool on the same practice.
// Usage: daybrook-gui-run FROM TO [SCREENSHOT.png]   (dates YYYY-MM-DD; CORVANE_HOME set)
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "app/main_window.h"
#include "app/program_seams.h"
#include "corvane/presenter.h"
#include "report/progress.h"
#include "report/report_options.h"

namespace {

// Answers every box with its first button and every sign-on with "granted".
class AnsweringPresenter final : public corvane::Presenter {
  public:
    int Show(HWND, const corvane::Message& message) override {
        if (message.text != "Run Daybrook?" && message.text != "Report Complete!") {
            std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), message.text.c_str());
        }
        return (message.style & 0xFu) == QLM_MB_RETRYCANCEL ? QLM_IDRETRY : QLM_IDOK;
    }
    int SignOn(HWND, int) override { return QLM_SIGNON_GRANTED; }
    HWND ActiveWindow() override { return nullptr; }
};

DateNum DateFrom(const char* text) {
    const QDate date = QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
    return date.isValid()
               ? QLM_DateIn(static_cast<int16_t>(date.year()), static_cast<int16_t>(date.month()),
                            static_cast<int16_t>(date.day()))
               : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 3 || DateFrom(argv[1]) == 0 || DateFrom(argv[2]) == 0) {
        std::fprintf(stderr, "usage: %s FROM TO [SCREENSHOT.png]   (YYYY-MM-DD)\n", argv[0]);
        return 2;
    }
    AnsweringPresenter presenter;
    corvane::SetPresenter(&presenter);
    const DateNum from = DateFrom(argv[1]);
    const DateNum to = DateFrom(argv[2]);
    InstallOptionsDialog([from, to](HWND) {
        ReportOptions options = DefaultReportOptions();
        options.fromDate = from;
        options.toDate = to;
        std::strcpy(options.fromProvider, kAllProviders);
        std::strcpy(options.toProvider, kAllProviders);
        QLM_GetExportPath(options.outputPath, 259);
        std::strncat(options.outputPath, kDefaultReportFileName, sizeof options.outputPath - 260);
        g_reportOptions = options;
        return 1;
    });

    MainWindow window;
    SetProgressSink(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    window.Command(1001);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf("%.3f s  %ld records read  %ld written  %s\n", seconds,
                static_cast<long>(g_progressState.recordsRead),
                static_cast<long>(g_progressState.recordsWritten), g_reportOptions.outputPath);
    if (argc > 3) {
        QCoreApplication::processEvents();
        window.screen()->grabWindow(window.winId()).save(QString::fromLocal8Bit(argv[3]));
    }
    SetProgressSink(nullptr);
    corvane::SetPresenter(nullptr);
    return g_progressState.recordsRead > 0 ? 0 : 1;
}

// The main window under a real window manager (openbox on Xvfb, started by
// with_window_manager.sh): a close that the window manager asks for while a report runs
// (its title bar's button, here wmctrl -c) is kept, and closes the window once the run ends.
#include <QTest>
#include <cstring>
#include <string>

#include "app/main_window.h"
#include "app/program_seams.h"
#include "app_suite.h"
#include "report/progress.h"
#include "report/report_options.h"
#include "tests/support/child_process.h"

using daybrook::testing::AppSuite;
using daybrook::testing::BackgroundProcess;
using daybrook::testing::BinFolder;
using daybrook::testing::RunProcess;

namespace {

// The main window's sink that, at the run's first repaint, asks the window manager to close
// the window, as a user clicking the title bar's close button would.
class CloseAskingSink final : public ProgressSink {
  public:
    explicit CloseAskingSink(MainWindow& window) : window_(window) {}
    void ForceRepaint(HWND handle) override {
        if (!asked_) {
            asked_ = true;
            closeStatus_ = RunProcess({"/usr/bin/wmctrl", "-c", "Daybrook"}).status;
        } else if (!window_.isVisible()) {
            closedDuringRun_ = true;
        }
        window_.ForceRepaint(handle);
    }
    void SetWaitCursor() override { window_.SetWaitCursor(); }
    void RestoreCursor() override { window_.RestoreCursor(); }
    int closeStatus() const { return closeStatus_; }
    bool closedDuringRun() const { return closedDuringRun_; }

  private:
    MainWindow& window_;
    bool asked_ = false;
    int closeStatus_ = -1;
    bool closedDuringRun_ = false;
};

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

  private slots:
    void aCloseAskedForDuringARunClosesTheWindowAfterIt() {
        AppSuite suite;
        // Each of the two reads of the locked patient (of one entry, its own guarantor) waits
        // a second before its prompt: the run goes on well after the close was asked for.
        suite.WriteProfile("[QLCTREEM]\nRETRY=5\nPAUSE=200\n");
        BackgroundProcess lock({BinFolder() + "/daybrook-db", "lock", suite.DataFolder(),
                                "Patient", "patientId=6"});
        QVERIFY(!lock.ReadLine().empty());

        MainWindow window;
        CloseAskingSink sink(window);
        SetProgressSink(&sink);
        ReportOptions options = DefaultReportOptions();
        options.fromDate = QLM_DateIn(2024, 3, 1);
        options.toDate = QLM_DateIn(2024, 3, 4);
        std::strcpy(options.fromProvider, kAllProviders);
        std::strcpy(options.toProvider, kAllProviders);
        options.recordKind = RecordKind::All;
        const std::string output = suite.ExportFolder() + "tallyrun.txt";
        std::strncpy(options.outputPath, output.c_str(), sizeof options.outputPath - 1);
        InstallOptionsDialog([options](HWND) {
            g_reportOptions = options;
            return 1;
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Managed: the window manager lists it.
        QTRY_VERIFY(RunProcess({"/usr/bin/wmctrl", "-l"}).out.find("Daybrook") !=
                    std::string::npos);

        window.Command(1001);
        QCOMPARE(sink.closeStatus(), 0);
        // The run went on to its end with its window open, then the window closed.
        QVERIFY(!sink.closedDuringRun());
        QVERIFY(daybrook::testing::ReadFile(output).find("Procedure Log Records Read = [29]") !=
                std::string::npos);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
        SetProgressSink(nullptr);
    }
};

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"

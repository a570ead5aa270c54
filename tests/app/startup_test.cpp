// Tests of start-up with real widgets and a real practice: the update check, the database,
// the sign-on loop, the backup warning, and the main window that only then appears.
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>

#include "app/main_window.h"
#include "app/program_seams.h"
#include "app/win_main.h"
#include "app/wrapper_loader.h"
#include "app_suite.h"
#include "corvane/users.h"
#include "db/db_layer.h"
#include "loaded_library.h"
#include "report/report_options.h"
#include "resources/app/app_resources.h"

using daybrook::testing::AppSuite;
namespace fs = std::filesystem;

namespace {

// Notes every main window that is shown, at any time during a test.
class ShowWatcher : public QObject {
  public:
    // A filter on the application object sees the events of widgets that do not exist yet, such as
    // the window WinMain creates later. A count of 0 therefore means never shown, not even
    // briefly.
    ShowWatcher() { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    int shown = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == MainWindow::kClassName) {
            ++shown;
        }
        // Returning false lets the event go on to its widget.
        return false;
    }
};

// Null until the window is on screen; the polling timers of these tests rely on that to wait
// through the sign-on and the warning.
MainWindow* VisibleMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// Copied from the main window before it closes, since the checks run after WinMain has returned.
// The defaults are the opposite of what is expected, so checks on the flags fail if no window was
// ever noted.
struct SeenWindow {
    QString title;
    QRect geometry;
    QStringList menu;
    bool hasMenus = false;
    bool hasIcon = false;
    bool nativeMenuBar = true;
};

// Notes the main window once it is shown, then closes it, which ends the event loop.
void CloseMainWindowWhenShown(SeenWindow* seen) {
    // On the heap because it must outlive this function: it is started before WinMain, fires
    // inside WinMain's event loop and deletes itself after use.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, seen] {
        MainWindow* window = VisibleMainWindow();
        if (window == nullptr) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        seen->title = window->windowTitle();
        // For a top-level widget pos() includes the window frame while size() does not, so this
        // rectangle pairs the outer corner with the inner size.
        seen->geometry = QRect(window->pos(), window->size());
        seen->hasIcon = !window->windowIcon().isNull();
        seen->nativeMenuBar = window->menuBar()->isNativeMenuBar();
        for (QAction* action : window->menuBar()->actions()) {
            seen->menu << action->text();
            // Becomes true as soon as a single entry opens a submenu.
            seen->hasMenus = seen->hasMenus || action->menu() != nullptr;
        }
        window->close();
    });
    timer->start();
}

// Blocks until start-up gives up or the window's event loop ends, so answers and timers must be
// prepared beforehand.
int RunWinMain() {
    return WinMain(nullptr, nullptr, "", kShowNormal);
}

}  // namespace

// The tests follow the order of start-up: update check, database, sign-on, backup warning, window.
// Each stops it at one stage and checks that the later ones left no trace in the presenter, the
// session or the window count.
class StartupTest : public QObject {
    Q_OBJECT

  private slots:
    void updateCheckAnsweringOneStopsBeforeTheDatabase() {
        AppSuite suite;
        suite.WriteProfile("[GENERAL]\nUpdatePending=1\n");
        ShowWatcher watcher;
        QCOMPARE(RunWinMain(), -1);
        QCOMPARE(watcher.shown, 0);
        QVERIFY(suite.presenter().signOns().empty());
        // Session 0 means no database session is open.
        QCOMPARE(dbLayer.session, uint16_t{0});
        // Only what the wrapper library itself showed.
        QCOMPARE(suite.presenter().messages().size(), size_t{1});
        QCOMPARE(suite.presenter().messages()[0].caption, std::string("Corvane Update"));
    }

    void anyOtherUpdateAnswerLetsStartUpGoOn() {
        AppSuite suite;
        QTemporaryDir folder;
        // The library is copied under the name the loader looks for, into a folder of the test's
        // own.
        fs::copy_file(FAKE_WRAPPER_FILE, folder.path().toStdString() + "/netwrapper.dll");
        suite.RegisterProgramFolder(folder.path().toStdString());  // answers 2
        QCOMPARE(RunWinMain(), 0);  // sign-on closed by the recording presenter
        // One sign-on call is the proof that start-up got past the update check.
        QCOMPARE(suite.presenter().signOns().size(), size_t{1});
    }

    void aMissingWrapperLibraryIsReportedAndStartUpGoesOn() {
        AppSuite suite;
        QTemporaryDir emptyFolder;
        // The folder exists but is empty, so the registered path is valid and only the library is
        // missing.
        suite.RegisterProgramFolder(emptyFolder.path().toStdString());
        QCOMPARE(RunWinMain(), 0);
        QCOMPARE(suite.presenter().messages().at(0).caption, std::string("Corvane Loader"));
        QCOMPARE(suite.presenter().signOns().size(), size_t{1});
    }

    void aProfileOthersMayWriteLoadsNothingAndStopsBeforeSignOn() {
        AppSuite suite;
        QTemporaryDir planted;
        fs::copy_file(FAKE_WRAPPER_FILE, planted.path().toStdString() + "/netwrapper.dll");
        suite.WriteProfile("[GENERAL]\nExePath=" + planted.path().toStdString() + "\n");
        // Mode 0666 lets group and others write. It has to follow WriteProfile, which creates the
        // content to be distrusted.
        fs::permissions(suite.home() + "/CORVANE.INI", fs::perms(0666));
        ShowWatcher watcher;
        QCOMPARE(RunWinMain(), kStartupRefused);
        // Whatever the system's own search found, nothing came from the planted folder.
        QVERIFY(!QString::fromStdString(daybrook::testing::MappedFileOf(g_wrapperLoader.module))
                     .startsWith(planted.path()));
        QVERIFY(suite.presenter().signOns().empty());
        QCOMPARE(watcher.shown, 0);
        // The last message is the one checked, as others may come before it.
        const std::string& last = suite.presenter().messages().back().text;
        QVERIFY2(last.find("CORVANE.INI is not used: others may write to it") != std::string::npos,
                 last.c_str());
    }

    void aMissingDatabaseEndsWithFourAfterItsMessage() {
        AppSuite suite(/*withPractice=*/false);
        ShowWatcher watcher;
        QCOMPARE(RunWinMain(), kStartupRefused);
        QVERIFY(suite.presenter().signOns().empty());
        // Exactly one message: the failed database search is reported once and nothing follows it.
        QCOMPARE(suite.presenter().messages().size(), size_t{1});
        QCOMPARE(suite.presenter().messages()[0].source, corvane::MessageSource::DbFind);
        QCOMPARE(watcher.shown, 0);
    }

    void refusedSignOnsShow3001UntilGrantedThenTheWarningThenTheWindow() {
        AppSuite suite;
        auto& presenter = suite.presenter();
        // Three refusals and one grant make four sign-ons and three refusal messages; the backup
        // warning is then the fourth message.
        for (int answer : {0, 0, 0, 1}) {
            presenter.QueueSignOnAnswer(answer);
        }
        // Queued answers are used up in order, so the fourth OK is the one that lets the window
        // appear.
        presenter.QueueShowAnswer(QLM_IDOK);  // 3001
        presenter.QueueShowAnswer(QLM_IDOK);
        presenter.QueueShowAnswer(QLM_IDOK);
        presenter.QueueShowAnswer(QLM_IDOK);  // the backup warning
        SeenWindow seen;
        CloseMainWindowWhenShown(&seen);

        QCOMPARE(RunWinMain(), 0);

        QCOMPARE(presenter.signOns().size(), size_t{4});
        // The first owner serves as the reference: every sign-on and refusal message must belong
        // to that same window.
        HWND window = presenter.signOns()[0].owner;
        QVERIFY(window != nullptr);
        for (const auto& call : presenter.signOns()) {
            QCOMPARE(call.owner, window);
            QCOMPARE(call.right, int{QLM_RIGHT_UTILITIES});
        }
        const auto& messages = presenter.messages();
        QCOMPARE(messages.size(), size_t{4});
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(messages[i].source, corvane::MessageSource::Numbered);
            QCOMPARE(messages[i].number, int{QLM_MSG_SIGNON_REFUSED});
            QCOMPARE(messages[i].kind, int{QLM_KIND_ERROR});
            QCOMPARE(presenter.owners()[i], window);
        }
        QCOMPARE(messages[3].caption, std::string("Corvane Utilities"));
        // 41 characters are the 40 of the first line plus its line break. The length check below
        // covers the rest without repeating the text.
        QCOMPARE(messages[3].text.substr(0, 41),
                 std::string("It is strongly recommended to BACKUP the\n"));
        QCOMPARE(messages[3].text.size(), size_t{303});
        // The OK and Cancel box with a warning icon, so the user can still back out here.
        QCOMPARE(messages[3].style, 0x31u);
        QCOMPARE(presenter.owners()[3], nullptr);
        QVERIFY(corvane::OverrideToLoggedIn());

        QCOMPARE(seen.title, QString("Daybrook"));
        QCOMPARE(seen.geometry.topLeft(), QPoint(20, 70));
        QCOMPARE(seen.geometry.size(), QSize(500, 150));
        // A single entry without a submenu: choosing it acts at once instead of opening a list.
        QCOMPARE(seen.menu, QStringList{"&Generate Report"});
        QVERIFY(!seen.hasMenus);
        QVERIFY(!seen.nativeMenuBar);
        QVERIFY(seen.hasIcon);
    }

    void aReportRunsInTheProgramThatStartedUp() {
        AppSuite suite;
        const std::string output = suite.ExportFolder() + "tallyrun.txt";
        // Stands in for the options dialog: fills in the global options as a user would. The path
        // is captured by reference and outlives the run, which ends within this test.
        InstallOptionsDialog([&output](HWND) {
            ReportOptions options = DefaultReportOptions();
            options.fromDate = QLM_DateIn(2024, 3, 1);
            options.toDate = QLM_DateIn(2024, 3, 4);
            std::strcpy(options.fromProvider, kAllProviders);
            std::strcpy(options.toProvider, kAllProviders);
            std::strncpy(options.outputPath, output.c_str(), sizeof options.outputPath - 1);
            g_reportOptions = options;
            return 1;
        });
        suite.presenter().QueueSignOnAnswer(QLM_SIGNON_GRANTED);
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer] {
            if (MainWindow* window = VisibleMainWindow()) {
                // Stopped before the command, because a run handles events while it works: a timer
                // still ticking would enter this lambda again.
                timer->stop();
                timer->deleteLater();
                window->Command(kCommandGenerateReport);
                // Reached only when the run is over, since Command returns after it; closing then
                // ends the event loop and WinMain.
                window->close();
            }
        });
        timer->start();

        QCOMPARE(RunWinMain(), 0);
        const auto& messages = suite.presenter().messages();
        QCOMPARE(messages.size(), size_t{3});  // the warning, the confirmation, the end
        QCOMPARE(messages[2].text, std::string("Report Complete!"));
        QVERIFY(!daybrook::testing::ReadFile(output).empty());
        // The session opened at start-up has been closed again by the time WinMain returns.
        QCOMPARE(dbLayer.session, uint16_t{0});
    }

    void closingTheSignOnEndsWithoutTheWarning() {
        AppSuite suite;
        suite.presenter().QueueSignOnAnswer(QLM_SIGNON_CLOSED);
        ShowWatcher watcher;
        // Closing the sign-on is an ordinary end with result 0, unlike the refused start-ups
        // above.
        QCOMPARE(RunWinMain(), 0);
        QVERIFY(suite.presenter().messages().empty());
        QCOMPARE(watcher.shown, 0);
    }

    void cancellingTheBackupWarningNeverShowsTheWindow() {
        AppSuite suite;
        suite.presenter().QueueSignOnAnswer(QLM_SIGNON_GRANTED);
        // Cancel is the answer to the backup warning, the first box shown after a granted sign-on.
        suite.presenter().QueueShowAnswer(QLM_IDCANCEL);
        ShowWatcher watcher;
        QCOMPARE(RunWinMain(), 0);
        // Only the warning itself is recorded, so nothing else was shown after the Cancel.
        QCOMPARE(suite.presenter().messages().size(), size_t{1});
        QCOMPARE(suite.presenter().messages()[0].caption, std::string("Corvane Utilities"));
        QCOMPARE(watcher.shown, 0);
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"

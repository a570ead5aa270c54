// For people, outside ctest: screenshots under Xvfb of what a person sees, taken from the
// screen (the root window), not from the widgets: the two pickers over a practice with
// Windows-1252 names, a box of the options dialog, and the main window during a run while
// it is covered and uncovered, unmapped and mapped again, and resized.
// Usage: daybrook-window-shots FROM TO OUTDIR   (dates YYYY-MM-DD; CORVANE_HOME set)
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <functional>

#include "app/main_window.h"
#include "app/program_seams.h"
#include "corvane/presenter.h"
#include "corvane/qt_presenter.h"
#include "db/sessions.h"
#include "db/table_desc.h"
#include "options/options_dialog.h"
#include "pickers/billing_type_picker.h"
#include "pickers/resource_picker.h"
#include "qt_window.h"
#include "report/progress.h"
#include "report/report_options.h"

namespace {

QString g_outDir;

// Saves what the screen shows as OUTDIR/name.png and says so.
void SaveScreen(const char* name) {
    const QString path = g_outDir + "/" + name + ".png";
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s\n", qPrintable(path));
}

// Once the modal window in front is shown, runs prepare on it, lets it paint, saves the
// screen, then runs done.
void WhenModalShown(const char* name, std::function<void(QWidget*)> done,
                    std::function<void(QWidget*)> prepare = {}) {
    QTimer::singleShot(50, [name, done, prepare] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !QTest::qWaitForWindowExposed(modal)) {
            WhenModalShown(name, done, prepare);
            return;
        }
        if (prepare) {
            prepare(modal);
        }
        QTest::qWait(300);  // its paint reaches the screen
        SaveScreen(name);
        done(modal);
    });
}

DateNum DateFrom(const char* text) {
    const QDate date = QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
    return date.isValid()
               ? QLM_DateIn(static_cast<int16_t>(date.year()), static_cast<int16_t>(date.month()),
                            static_cast<int16_t>(date.day()))
               : 0;
}

// The provider picker opened on "\x8aIM" (Windows-1252 for "ŠIM"), the billing types
// scrolled to their last lines.
void ShootPickers() {
    WhenModalShown("provider-picker", [](QWidget* dialog) { dialog->close(); });
    SelectResource(nullptr, nullptr, kPickProviders, "\x8aIM", 1);
    WhenModalShown(
        "billing-type-picker", [](QWidget* dialog) { dialog->close(); },
        [](QWidget* dialog) {
            if (auto* list = dialog->findChild<QListWidget*>()) {
                list->setCurrentRow(list->count() - 1);
                list->scrollToBottom();
            }
        });
    SelectBillingType(nullptr, nullptr, DefinitionTable, 1);
}

// The options dialog's "Invalid Date Range": the root window and the box's own window.
void ShootDateRangeBox(QWidget* owner) {
    WhenModalShown("options-dialog", [](QWidget* dialog) {
        auto* options = qobject_cast<QDialog*>(dialog);
        for (QLineEdit* field : options->findChildren<QLineEdit*>()) {
            if (field->objectName() == "control1020") {
                field->setText("12/31/2030");
            }
        }
        WhenModalShown("invalid-date-range-screen", [options](QWidget* box) {
            box->grab().save(g_outDir + "/invalid-date-range-own.png");
            std::printf("%s\n", qPrintable(g_outDir + "/invalid-date-range-own.png"));
            box->close();
            QTimer::singleShot(100, options, [options] { options->reject(); });
        });
        for (QPushButton* button : options->findChildren<QPushButton*>()) {
            if (button->objectName() == "control1") {
                QTimer::singleShot(0, button, &QPushButton::click);
            }
        }
    });
    ShowOptionsDialog(WindowFromWidget(owner), nullptr);
}

// The run's own dialogs answered at once, so that only the window shows.
class AnsweringPresenter final : public corvane::Presenter {
  public:
    int Show(HWND, const corvane::Message& message) override {
        return (message.style & 0xFu) == QLM_MB_RETRYCANCEL ? QLM_IDRETRY : QLM_IDOK;
    }
    int SignOn(HWND, int) override { return QLM_SIGNON_GRANTED; }
    HWND ActiveWindow() override { return nullptr; }
};

// Steps taken while the run goes on, timed from the run's first drawing (the run lets
// timers through at its drawing repaints).
void ShootDuringRun(MainWindow& window, QWidget& cover) {
    struct Step {
        int at;
        std::function<void()> action;
    };
    const Step steps[] = {
        {300, [&] { cover.show(); }},
        {800, [] { SaveScreen("run-covered"); }},
        {900, [&] { cover.hide(); }},
        {1400, [] { SaveScreen("run-uncovered"); }},
        {1500, [&] { window.hide(); }},
        {1800, [&] { window.show(); }},
        {2300, [] { SaveScreen("run-restored"); }},
        {2400, [&] { window.resize(640, 240); }},
        {2900, [] { SaveScreen("run-resized"); }},
    };
    for (const Step& step : steps) {
        QTimer::singleShot(step.at, &window, step.action);
    }
}

// The window's progress sink, paced so that the run outlasts the steps however fast the
// machine: the first drawing repaint starts the steps, and every drawing repaint lets the
// window system work for a moment, until the last shot is taken.
class PacedRun final : public ProgressSink {
  public:
    PacedRun(MainWindow& window, QWidget& cover) : window_(window), cover_(cover) {}
    void ForceRepaint(HWND handle) override {
        window_.ForceRepaint(handle);
        if (g_progressState.showProgress != 1) {
            return;
        }
        if (!started_.isValid()) {
            started_.start();
            ShootDuringRun(window_, cover_);
        }
        if (started_.elapsed() < kStepsLast) {
            QTest::qWait(kPace);
        }
    }
    void SetWaitCursor() override { window_.SetWaitCursor(); }
    void RestoreCursor() override { window_.RestoreCursor(); }

  private:
    static constexpr int kStepsLast = 3000;  // ms: past the last step
    static constexpr int kPace = 10;         // ms of the window system's work per drawing
    MainWindow& window_;
    QWidget& cover_;
    QElapsedTimer started_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 4 || DateFrom(argv[1]) == 0 || DateFrom(argv[2]) == 0) {
        std::fprintf(stderr, "usage: %s FROM TO OUTDIR   (YYYY-MM-DD)\n", argv[0]);
        return 2;
    }
    g_outDir = QDir(QString::fromLocal8Bit(argv[3])).absolutePath();
    corvane::QtPresenter desktop;
    corvane::SetPresenter(&desktop);
    if (InitDatabase() != 1) {
        std::fprintf(stderr, "no practice database\n");
        return 1;
    }
    ShootPickers();

    MainWindow window;
    SetProgressSink(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    ShootDateRangeBox(&window);

    AnsweringPresenter answering;
    corvane::SetPresenter(&answering);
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
    QLabel cover("A window over Daybrook");
    cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    cover.setStyleSheet("background: #3465a4; color: white; font-size: 18px;");
    cover.setGeometry(window.geometry().x() + 60, window.geometry().y() - 20, 300, 90);
    PacedRun paced(window, cover);
    SetProgressSink(&paced);
    window.Command(1001);
    QTest::qWait(300);
    SaveScreen("run-ended");
    SetProgressSink(nullptr);
    corvane::SetPresenter(nullptr);
    return 0;
}

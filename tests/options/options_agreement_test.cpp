// The options dialog and the batch tool's command line hold the same options to the same
// checks: each case goes through both, and both accept it with the same values or refuse it
// with the same message.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>
#include <string>

#include "corvane/clock.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_proc.h"
#include "options/options_dialog.h"
#include "qt_window.h"
#include "report/report_options.h"
#include "resources/dialog_template.h"
#include "tests/support/recording_presenter.h"
#include "tools/daybrook-report/batch_options.h"

namespace {

// What a front end made of a case: the options it took, or the message it refused with.
struct Taken {
    // Stays empty on a refusal, so has_value() is the verdict the test compares with its accepted
    // column. Both members stay at their defaults when the dialog could not be created at all.
    std::optional<ReportOptions> options;
    corvane::Message refusal;
};

// A billing field's text as the batch tool's number: "<ALL>" is 0.
int BillingNumber(const QByteArray& text) {
    // toInt() also gives 0 for text that is no number, so "5" becomes 5 while "<ALL>" is mapped by
    // name and does not rest on a failed conversion.
    return text == kAllProviders ? 0 : text.toInt();
}

}  // namespace

class OptionsAgreementTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs init() and cleanup() around each data row, so a row starts from fresh options.
    // The pinned day is the 05/17/2024 of the rows, which keeps date defaults from depending on
    // when the test runs.
    void init() {
        home_ = std::make_unique<daybrook::testing::TempSuiteHome>();
        presenter_ = std::make_unique<daybrook::testing::RecordingPresenter>();
        corvane::SetTodayForTesting(QLM_DateIn(2024, 5, 17));
        g_reportOptions = DefaultReportOptions();
    }
    void cleanup() {
        // The pinned day and g_reportOptions outlive the test object's members, so both are put
        // back by hand. The presenter goes before the home, in reverse of the order init() made
        // them.
        corvane::SetTodayForTesting(0);
        presenter_.reset();
        home_.reset();
        g_reportOptions = DefaultReportOptions();
    }

    // The columns hold bytes, not QString, because both front ends take char text and one row
    // needs a single byte above 127.
    void bothAcceptAndRefuseTheSame_data() {
        QTest::addColumn<QByteArray>("fromDate");
        QTest::addColumn<QByteArray>("toDate");
        QTest::addColumn<QByteArray>("fromProvider");
        QTest::addColumn<QByteArray>("toProvider");
        QTest::addColumn<QByteArray>("fromBilling");
        QTest::addColumn<QByteArray>("toBilling");
        QTest::addColumn<bool>("accepted");
        const QByteArray day("05/17/2024");
        const QByteArray next("05/18/2024");
        const QByteArray all("<ALL>");
        QTest::newRow("defaults") << day << day << all << all << all << all << true;
        QTest::newRow("a range of days") << day << next << all << all << all << all << true;
        QTest::newRow("first date a day late") << next << day << all << all << all << all << false;
        QTest::newRow("b after A")
            << day << day << QByteArray("b") << QByteArray("A") << all << all << false;
        // Byte order would refuse this row, as 'a' is 97 and 'B' is 66. Accepting it shows that
        // both sides ignore case when they compare IDs.
        QTest::newRow("a to B") << day << day << QByteArray("a") << QByteArray("B") << all << all
                                << true;
        QTest::newRow("equal IDs, case aside")
            << day << day << QByteArray("DR1") << QByteArray("dr1") << all << all << true;
        // Byte 0xC9 is 201 when unsigned and sorts after 'Z' at 90, hence the refusal. Read as a
        // signed char it would be -55, and the range would pass.
        QTest::newRow("letter above 127 to a plain letter")
            << day << day << QByteArray("\xc9") << QByteArray("Z") << all << all << false;
        QTest::newRow("empty first provider")
            << day << day << QByteArray("") << QByteArray("A") << all << all << true;
        // An empty ID sorts before "Z", so a plain comparison would refuse this row. It passes
        // because an empty last provider sets no upper bound.
        QTest::newRow("empty last provider")
            << day << day << QByteArray("Z") << QByteArray("") << all << all << true;
        QTest::newRow("both providers empty")
            << day << day << QByteArray("") << QByteArray("") << all << all << true;
        QTest::newRow("billing 5 to 3")
            << day << day << all << all << QByteArray("5") << QByteArray("3") << false;
        // The batch tool receives 5 and 0 here. As numbers they are out of order, yet 0 means no
        // bound and the range is accepted.
        QTest::newRow("billing 5 to all")
            << day << day << all << all << QByteArray("5") << all << true;
        QTest::newRow("billing 4 to 4")
            << day << day << all << all << QByteArray("4") << QByteArray("4") << true;
        // With two ranges wrong at once, the messages agree only if both front ends check in the
        // same order. The next row does the same for providers and billing types.
        QTest::newRow("dates and providers out of order")
            << next << day << QByteArray("b") << QByteArray("A") << all << all << false;
        QTest::newRow("providers and billing out of order")
            << day << day << QByteArray("b") << QByteArray("A") << QByteArray("5")
            << QByteArray("3") << false;
    }
    void bothAcceptAndRefuseTheSame() {
        QFETCH(QByteArray, fromDate);
        QFETCH(QByteArray, toDate);
        QFETCH(QByteArray, fromProvider);
        QFETCH(QByteArray, toProvider);
        QFETCH(QByteArray, fromBilling);
        QFETCH(QByteArray, toBilling);
        QFETCH(bool, accepted);

        // The result holds a copy of g_reportOptions, so nothing the batch run does afterwards can
        // alter the values compared below.
        const Taken dialog =
            ThroughTheDialog(fromDate, toDate, fromProvider, toProvider, fromBilling, toBilling);
        BatchArguments arguments;
        arguments.fromDate = fromDate.toStdString();
        arguments.toDate = toDate.toStdString();
        arguments.fromProvider = fromProvider.toStdString();
        arguments.toProvider = toProvider.toStdString();
        arguments.fromBilling = BillingNumber(fromBilling);
        arguments.toBilling = BillingNumber(toBilling);
        const Taken batch = ThroughTheBatchTool(arguments);

        // A failed QCOMPARE returns from the test function, so the two optionals are dereferenced
        // further down only when both hold options.
        QCOMPARE(dialog.options.has_value(), accepted);
        QCOMPARE(batch.options.has_value(), accepted);
        if (!accepted) {
            // The refusals are compared with each other and not with fixed wording, so a change of
            // text made on both sides still passes.
            QCOMPARE(batch.refusal.source, dialog.refusal.source);
            QCOMPARE(batch.refusal.number, dialog.refusal.number);
            QCOMPARE(batch.refusal.text, dialog.refusal.text);
            QCOMPARE(batch.refusal.caption, dialog.refusal.caption);
            return;
        }
        const ReportOptions& d = *dialog.options;
        const ReportOptions& b = *batch.options;
        QCOMPARE(b.dateKind, d.dateKind);
        QCOMPARE(b.fromDate, d.fromDate);
        QCOMPARE(b.toDate, d.toDate);
        // Wrapping the IDs and the path in QByteArray compares their characters instead of the
        // addresses of two buffers.
        QCOMPARE(QByteArray(b.fromProvider), QByteArray(d.fromProvider));
        QCOMPARE(QByteArray(b.toProvider), QByteArray(d.toProvider));
        QCOMPARE(b.fromBillingType, d.fromBillingType);
        QCOMPARE(b.toBillingType, d.toBillingType);
        QCOMPARE(QByteArray(b.outputPath), QByteArray(d.outputPath));
        // An emptied provider is no bound in both, so the header shows "<ALL>" for it.
        if (fromProvider.isEmpty()) {
            QCOMPARE(QByteArray(d.fromProvider), QByteArray(kAllProviders));
        }
        if (toProvider.isEmpty()) {
            QCOMPARE(QByteArray(d.toProvider), QByteArray(kAllProviders));
        }
    }

  private:
    Taken ThroughTheDialog(const QByteArray& fromDate, const QByteArray& toDate,
                           const QByteArray& fromProvider, const QByteArray& toProvider,
                           const QByteArray& fromBilling, const QByteArray& toBilling) {
        // Messages and options of an earlier run are dropped first. Otherwise an old message could
        // be taken for this run's refusal.
        presenter_->Clear();
        g_reportOptions = DefaultReportOptions();
        HWND dialog =
            win::CreateDialogParam(nullptr, kOptionsDialogName, nullptr, OptionsDialogProc, 0);
        Taken taken;
        if (dialog == nullptr) {
            return taken;
        }
        win::SetDlgItemText(dialog, 1020, fromDate.constData());
        win::SetDlgItemText(dialog, 1021, toDate.constData());
        win::SetDlgItemText(dialog, 413, fromProvider.constData());
        win::SetDlgItemText(dialog, 414, toProvider.constData());
        win::SetDlgItemText(dialog, 1003, fromBilling.constData());
        win::SetDlgItemText(dialog, 1004, toBilling.constData());
        // Control 1 is OK. The click is delivered directly to the widget, so the dialog has made
        // its checks by the time mouseClick() returns.
        QTest::mouseClick(WidgetFromWindow(win::GetDlgItem(dialog, 1)), Qt::LeftButton);
        // Only an ended dialog with result 1 counts as accepted. After a refusal it is still open,
        // the last message shown is taken, and DestroyWindow() closes it.
        if (win::IsDialogEnded(dialog) && win::DialogResult(dialog) == 1) {
            taken.options = g_reportOptions;
        } else if (!presenter_->messages().empty()) {
            taken.refusal = presenter_->messages().back();
        }
        win::DestroyWindow(dialog);
        return taken;
    }

    Taken ThroughTheBatchTool(const BatchArguments& arguments) {
        presenter_->Clear();
        Taken taken;
        // The options come straight from the return value. A message is recorded whether or not
        // there are options, but the test reads it only for refused rows.
        taken.options = BuildReportOptions(arguments);
        if (!presenter_->messages().empty()) {
            taken.refusal = presenter_->messages().back();
        }
        return taken;
    }

    std::unique_ptr<daybrook::testing::TempSuiteHome> home_;
    std::unique_ptr<daybrook::testing::RecordingPresenter> presenter_;
};

QTEST_MAIN(OptionsAgreementTest)
#include "options_agreement_test.moc"

// The options dialog and the batch tool's command line hold the same options to the same
// checks: each of the option cases goes through both, and both accept it with the same
// values or refuse it with the same message.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>
#include <string>

#include "common/windows1252.h"
#include "corvane/clock.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_proc.h"
#include "options/options_dialog.h"
#include "qt_window.h"
#include "report/report_options.h"
#include "resources/dialog_template.h"
#include "resources/options_controls.h"
#include "tests/options/option_cases.h"
#include "tests/support/recording_presenter.h"
#include "tools/daybrook-report/batch_options.h"

using namespace options_controls;

namespace {

// What a front end made of a case: the options it took, or the message it refused with.
struct Taken {
    // Holds a value exactly when the case was accepted; the comparison tests this before it looks
    // at either member.
    std::optional<ReportOptions> options;
    corvane::Message refusal;
};

}  // namespace

// Each row is typed into a real dialog and OK is clicked, then the same texts go to
// BuildReportOptions. Both outcomes are brought into the form of a Taken and compared with each
// other.
class OptionsAgreementTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        home_ = std::make_unique<daybrook::testing::TempSuiteHome>();
        presenter_ = std::make_unique<daybrook::testing::RecordingPresenter>();
        corvane::SetTodayForTesting(QLM_DateIn(2024, 5, 17));
        // The options are process-wide, so without this a row could start with the values accepted
        // in the row before.
        g_reportOptions = DefaultReportOptions();
    }
    void cleanup() {
        corvane::SetTodayForTesting(0);
        presenter_.reset();
        home_.reset();
        g_reportOptions = DefaultReportOptions();
    }

    // Qt Test finds the rows by the name of the test with _data added, so the two must be renamed
    // together.
    void bothAcceptAndRefuseTheSame_data() { daybrook::testing::options::AddOptionCaseRows(); }
    void bothAcceptAndRefuseTheSame() {
        using namespace daybrook::testing::options;
        // Comes before both runs because it sets the day by which they read two-digit years.
        const OptionCase& c = FetchOptionCase();

        // The result is held by value: the batch run clears the presenter, and with it the message
        // recorded for the dialog.
        const Taken dialog = ThroughTheDialog(c);
        BatchArguments arguments;
        arguments.fromDate = c.fromDate;
        arguments.toDate = c.toDate;
        // What a person types on the command line is UTF-8.
        arguments.fromProvider.clear();
        // The conversion below appends, so a text already in either argument would end up in front
        // of the ID.
        arguments.toProvider.clear();
        // The cases hold Windows-1252 bytes, as the dialog's fields take them. The single byte
        // \xc9, for example, becomes the two bytes \xc3\x89 here.
        AppendWindows1252AsUtf8(c.fromProvider, arguments.fromProvider);
        AppendWindows1252AsUtf8(c.toProvider, arguments.toProvider);
        arguments.fromBilling = BillingNumber(c.fromBilling);
        arguments.toBilling = BillingNumber(c.toBilling);
        const Taken batch = ThroughTheBatchTool(arguments);

        const bool accepted = c.message == 0;
        // QCOMPARE leaves the test on a mismatch, so past these two checks both options exist if
        // the case is accepted, and the dereferences below rely on that.
        QCOMPARE(dialog.options.has_value(), accepted);
        QCOMPARE(batch.options.has_value(), accepted);
        if (!accepted) {
            // The refusals are compared with each other and not with the case; the dialog's own
            // test holds the message against the case.
            QCOMPARE(batch.refusal.source, dialog.refusal.source);
            QCOMPARE(batch.refusal.number, dialog.refusal.number);
            QCOMPARE(batch.refusal.kind, dialog.refusal.kind);
            QCOMPARE(batch.refusal.text, dialog.refusal.text);
            QCOMPARE(batch.refusal.caption, dialog.refusal.caption);
            return;
        }
        const ReportOptions& d = *dialog.options;
        const ReportOptions& b = *batch.options;
        QCOMPARE(b.dateKind, d.dateKind);
        QCOMPARE(b.fromDate, d.fromDate);
        QCOMPARE(b.toDate, d.toDate);
        // Ties the agreed date to the case, since two equal but wrong dates would pass the
        // comparisons above.
        QCOMPARE(d.fromDate, Day(c.fromDay));
        // Wrapped so that the texts are compared up to their terminator and are printed if they
        // differ.
        QCOMPARE(QByteArray(b.fromProvider), QByteArray(d.fromProvider));
        QCOMPARE(QByteArray(b.toProvider), QByteArray(d.toProvider));
        QCOMPARE(b.fromBillingType, d.fromBillingType);
        QCOMPARE(b.toBillingType, d.toBillingType);
        QCOMPARE(QByteArray(b.outputPath), QByteArray(d.outputPath));
    }

  private:
    Taken ThroughTheDialog(const daybrook::testing::options::OptionCase& c) {
        presenter_->Clear();
        g_reportOptions = DefaultReportOptions();
        // The dialog is created modeless, so the call returns and the test itself can type and
        // click.
        HWND dialog =
            win::CreateDialogParam(nullptr, kOptionsDialogName, nullptr, OptionsDialogProc, 0);
        Taken taken;
        // Both members stay empty, so an accepted case then fails at the has_value check.
        if (dialog == nullptr) {
            return taken;
        }
        daybrook::testing::options::TypeOptionCase(dialog, c);
        // Control 1 is the OK button, the standard IDOK.
        QTest::mouseClick(WidgetFromWindow(win::GetDlgItem(dialog, 1)), Qt::LeftButton);
        // A dialog that ended in another way than by OK does not count as accepted. The options
        // are copied because the next run resets them.
        if (win::IsDialogEnded(dialog) && win::DialogResult(dialog) == 1) {
            taken.options = g_reportOptions;
        } else if (!presenter_->messages().empty()) {
            taken.refusal = presenter_->messages().back();
        }
        // Comes after the result is read, since the handle is needed for that. A modeless dialog
        // has to be destroyed by its creator, ended or not.
        win::DestroyWindow(dialog);
        return taken;
    }

    Taken ThroughTheBatchTool(const BatchArguments& arguments) {
        presenter_->Clear();
        Taken taken;
        // The return value tells only whether the options were accepted; the reason for a refusal
        // is picked up from the presenter.
        taken.options = BuildReportOptions(arguments);
        if (!presenter_->messages().empty()) {
            taken.refusal = presenter_->messages().back();
        }
        return taken;
    }

    // Declared before the presenter, so it also outlives it when the members are destroyed, the
    // same order as in cleanup.
    std::unique_ptr<daybrook::testing::TempSuiteHome> home_;
    std::unique_ptr<daybrook::testing::RecordingPresenter> presenter_;
};

QTEST_MAIN(OptionsAgreementTest)
#include "options_agreement_test.moc"

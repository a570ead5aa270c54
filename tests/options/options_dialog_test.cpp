// Tests of the report options dialog on real widgets: its defaults, OK's checks with their
// messages and focus, the record-kind and insurance coupling, Cancel, and the ">>" buttons'
// result rules (the pickers answered through the dialog's seam).
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <memory>
#include <string>

#include "corvane/clock.h"
#include "db/table_desc.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_proc.h"
#include "options/options_dialog.h"
#include "options/range_pickers.h"
#include "pickers/resource_picker.h"
#include "qt_window.h"
#include "report/report_options.h"
#include "resources/dialog_template.h"
#include "resources/options_controls.h"
#include "tests/options/option_cases.h"
#include "tests/support/modal_answer.h"
#include "tests/support/recording_presenter.h"

using namespace options_controls;

namespace {

// Packs an ID as the resource picker returns it, the first character in the lowest byte: "ABCD"
// becomes 0x44434241. The parameter takes exactly four characters and the terminator, so a shorter
// ID must be padded, as in "DR2\0", which gives 0x00325244.
std::int32_t Packed(const char (&id)[5]) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        // Without the cast, a character above 127 would be sign-extended where char is signed and
        // would overwrite the bytes already shifted up.
        value = (value << 8) | static_cast<unsigned char>(id[i]);
    }
    return static_cast<std::int32_t>(value);
}

std::string ExportFolder() {
    char folder[300] = {};
    // The buffer starts zeroed and is larger than the size passed, so the result is an empty
    // string if nothing is written. The tests put the file name straight behind the folder, which
    // therefore has to end in its separator.
    QLM_GetExportPath(folder, 259);
    return folder;
}

}  // namespace

// Each test opens the dialog through open(), works its widgets with Qt events or window calls, and
// reads the outcome from the dialog's result, g_reportOptions and the recorded messages. Those
// options, the clock and the pickers are shared by the whole process, so init and cleanup set them
// anew around each row.
class OptionsDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        home_ = std::make_unique<daybrook::testing::TempSuiteHome>();
        presenter_ = std::make_unique<daybrook::testing::RecordingPresenter>();
        corvane::SetTodayForTesting(QLM_DateIn(2024, 5, 17));
        g_reportOptions = DefaultReportOptions();
        // Both boxes open checked because of these two values. The tests that click a box once to
        // clear it depend on that.
        g_reportOptions.includeInsurance = 1;
        g_reportOptions.autoLaunch = 1;
    }
    void cleanup() {
        // Done here and not in the tests, because a failed check leaves its test early. The
        // pointer is still null when a test opened no dialog of its own, as with the modal one.
        if (dialog_ != nullptr) {
            win::DestroyWindow(dialog_);
            dialog_ = nullptr;
        }
        // The pickers set by the tests capture local variables by reference, and those are gone
        // once the test has returned. None may stay installed for the next test.
        SetRangePickers({});
        corvane::SetTodayForTesting(0);
        presenter_.reset();
        home_.reset();
    }

    void opensWithTheDefaults() {
        open();
        // Opening leaves the process-wide options alone; only an accepted OK replaces them.
        QCOMPARE(g_reportOptions.includeInsurance, 1);
        QCOMPARE(g_reportOptions.autoLaunch, 1);
        QCOMPARE(text(kFromDate), std::string("05/17/2024"));
        QCOMPARE(text(kToDate), std::string("05/17/2024"));
        for (int control : {kFromProvider, kToProvider, kFromBillingType, kToBillingType}) {
            QCOMPARE(text(control), std::string("<ALL>"));
        }
        // The field shows the bare name; the export folder is put in front when OK is accepted.
        QCOMPARE(text(kFileName), std::string("tallyrun.txt"));
        QVERIFY(checked(kLedgerOnly) && checked(kIncludeInsurance) && checked(kEntryDate) &&
                checked(kAutoLaunch));
        QVERIFY(!checked(kAllRecords) && !checked(kAllButSpecial) &&
                !checked(kSpecialAdjustmentsOnly) && !checked(kInitialBalancesOnly));
        QVERIFY(!checked(kProcedureDate));
        // The insurance box can be used because ledger transactions is the record kind the dialog
        // opens with.
        QVERIFY(win::IsWindowEnabled(item(kIncludeInsurance)));
        QCOMPARE(WidgetFromWindow(dialog_)->windowTitle(), QStringLiteral("Procedure Log Report"));
        // Focus may arrive only while events are processed, so this polls instead of comparing
        // once. The same holds for the other focus checks.
        QTRY_COMPARE(win::GetFocus(), item(kFromDate));
        // The whole date is selected, so the first key typed replaces it.
        QCOMPARE(edit(kFromDate)->selectedText(), QStringLiteral("05/17/2024"));
    }

    void okAtOnceTakesTheDefaults() {
        open();
        QTest::mouseClick(widget(1), Qt::LeftButton);
        QVERIFY(win::IsDialogEnded(dialog_));
        QCOMPARE(win::DialogResult(dialog_), win::INT_PTR{1});
        QVERIFY(presenter_->messages().empty());
        const ReportOptions& o = g_reportOptions;
        QCOMPARE(o.dateKind, DateKind::Entry);
        QCOMPARE(o.fromDate, QLM_DateIn(2024, 5, 17));
        QCOMPARE(o.toDate, o.fromDate);
        QCOMPARE(std::string(o.fromProvider), std::string("<ALL>"));
        QCOMPARE(std::string(o.toProvider), std::string("<ALL>"));
        // 0 is how a billing field's "<ALL>" is stored, for the first and the last type alike; the
        // provider bounds keep the text itself.
        QCOMPARE(o.fromBillingType, 0);
        QCOMPARE(o.toBillingType, 0);
        QCOMPARE(o.recordKind, RecordKind::LedgerTransactions);
        QCOMPARE(o.includeInsurance, 1);
        QCOMPARE(o.autoLaunch, 1);
        QCOMPARE(std::string(o.outputPath), ExportFolder() + "tallyrun.txt");
        // With an empty folder the comparison above would also pass for a bare file name, so the
        // folder is checked on its own.
        QVERIFY(!ExportFolder().empty());
    }

    void okChecksTheFields_data() { daybrook::testing::options::AddOptionCaseRows(); }
    void okChecksTheFields() {
        using namespace daybrook::testing::options;
        // Comes before open() because it moves the clock, and the dialog fills its date fields
        // from today.
        const OptionCase& c = FetchOptionCase();
        // Taken before the dialog opens, so the byte comparison at the end catches a change made
        // by opening as well as one made by the refused OK. It covers the whole structure, fields
        // added later included.
        const ReportOptions before = g_reportOptions;
        open();
        TypeOptionCase(dialog_, c);
        QTest::mouseClick(widget(1), Qt::LeftButton);

        if (c.message == 0) {
            QVERIFY(presenter_->messages().empty());
            QCOMPARE(win::DialogResult(dialog_), win::INT_PTR{1});
            QCOMPARE(g_reportOptions.fromDate, Day(c.fromDay));
            QCOMPARE(g_reportOptions.toDate, Day(c.toDay));
            // A provider field left empty is accepted and stands for the open bound, so the
            // expected text is kAllProviders and not the empty one.
            const QByteArray from = *c.fromProvider == '\0' ? kAllProviders : c.fromProvider;
            const QByteArray to = *c.toProvider == '\0' ? kAllProviders : c.toProvider;
            QCOMPARE(QByteArray(g_reportOptions.fromProvider), from);
            QCOMPARE(QByteArray(g_reportOptions.toProvider), to);
            QCOMPARE(g_reportOptions.fromBillingType, BillingNumber(c.fromBilling));
            QCOMPARE(g_reportOptions.toBillingType, BillingNumber(c.toBilling));
            return;
        }
        // A refusal keeps the dialog open for the user to correct the field.
        QVERIFY(!win::IsDialogEnded(dialog_));
        // Exactly one message, also for the cases with two faulty ranges or with the same bad date
        // in both fields: the checks stop at the first refusal.
        QCOMPARE(presenter_->messages().size(), std::size_t{1});
        const corvane::Message& shown = presenter_->messages()[0];
        // The plain box has no message number, so it is recognised by its text, caption and style.
        if (c.message == kBoxMessage) {
            QCOMPARE(shown.source, corvane::MessageSource::Box);
            QCOMPARE(shown.text, std::string("Invalid Date Range"));
            QCOMPARE(shown.caption, std::string("Error"));
            QCOMPARE(shown.style, unsigned{QLM_MB_OK});
        } else {
            QCOMPARE(shown.source, corvane::MessageSource::Numbered);
            QCOMPARE(shown.number, c.message);
            // The order message is recorded with a kind of its own; the two date messages share
            // the error kind.
            QCOMPARE(shown.kind,
                     c.message == QLM_MSG_RANGE_ORDER ? int{QLM_KIND_RANGE} : int{QLM_KIND_ERROR});
        }
        // The message must belong to the dialog, not to another window or to none.
        QCOMPARE(presenter_->owners()[0], dialog_);
        QTRY_COMPARE(win::GetFocus(), item(c.focus));
        // A refused OK leaves the process-wide options as they were.
        QCOMPARE(std::memcmp(&g_reportOptions, &before, sizeof before), 0);
    }

    void recordKindIsTheCheckedButton_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<RecordKind>("recordKind");
        // Serves twice: as the enabled state of the insurance box after the click, and as the
        // includeInsurance value after OK. It is 1 for ledger transactions alone.
        QTest::addColumn<int>("insurance");
        QTest::newRow("all") << kAllRecords << RecordKind::All << 0;
        QTest::newRow("all but special") << kAllButSpecial << RecordKind::AllButSpecial << 0;
        QTest::newRow("special adjustments")
            << kSpecialAdjustmentsOnly << RecordKind::SpecialAdjustments << 0;
        QTest::newRow("initial balances")
            << kInitialBalancesOnly << RecordKind::InitialBalances << 0;
        QTest::newRow("ledger transactions") << kLedgerOnly << RecordKind::LedgerTransactions << 1;
    }
    void recordKindIsTheCheckedButton() {
        QFETCH(int, button);
        QFETCH(RecordKind, recordKind);
        QFETCH(int, insurance);
        open();
        QTest::mouseClick(widget(button), Qt::LeftButton);
        // The box was checked when the dialog opened, so the 0 expected after OK in the other rows
        // shows that the choice of record kind overrides it.
        QCOMPARE(win::IsWindowEnabled(item(kIncludeInsurance)), insurance == 1);
        QTest::mouseClick(widget(1), Qt::LeftButton);
        QCOMPARE(win::DialogResult(dialog_), win::INT_PTR{1});
        QCOMPARE(g_reportOptions.recordKind, recordKind);
        QCOMPARE(g_reportOptions.includeInsurance, insurance);
    }

    void insuranceComesBackWithLedgerTransactions() {
        open();
        // Clears the box by hand first, so that the check mark at the end can only come from
        // choosing ledger transactions again. The dialog does not restore the state the user had
        // left; it checks the box anew.
        QTest::mouseClick(widget(kIncludeInsurance), Qt::LeftButton);
        QVERIFY(!checked(kIncludeInsurance));
        QTest::mouseClick(widget(kInitialBalancesOnly), Qt::LeftButton);
        QVERIFY(!checked(kIncludeInsurance));
        QVERIFY(!win::IsWindowEnabled(item(kIncludeInsurance)));
        QTest::mouseClick(widget(kLedgerOnly), Qt::LeftButton);
        QVERIFY(checked(kIncludeInsurance));
        QVERIFY(win::IsWindowEnabled(item(kIncludeInsurance)));
    }

    void procedureDateAndNoAutoLaunch() {
        open();
        QTest::mouseClick(widget(kProcedureDate), Qt::LeftButton);
        // A click toggles the box, which init made open checked, so it is now clear.
        QTest::mouseClick(widget(kAutoLaunch), Qt::LeftButton);
        QTest::mouseClick(widget(1), Qt::LeftButton);
        QCOMPARE(g_reportOptions.dateKind, DateKind::Procedure);
        QCOMPARE(g_reportOptions.autoLaunch, 0);
    }

    void longFileNameGivesItsFirst28Characters() {
        open();
        const std::string name(40, 'n');
        // The text is 30 times n followed by ten letters, 40 characters in all, of which the first
        // 28 are expected. It is set in one go; the limit on typed keys has its own test below.
        win::SetDlgItemText(dialog_, kFileName, (name.substr(0, 30) + "abcdefghij").c_str());
        QTest::mouseClick(widget(1), Qt::LeftButton);
        QCOMPARE(std::string(g_reportOptions.outputPath), ExportFolder() + name.substr(0, 28));
    }

    void fileNameIsTakenAsTypedInUtf8() {
        open();
        // Set through the Qt widget as Unicode, since the letters ł and Ω do not exist in
        // Windows-1252. They would be lost if the name took the same encoding as the provider IDs.
        edit(1040)->setText(QString::fromUtf8("März łΩ.txt"));
        QTest::mouseClick(widget(1), Qt::LeftButton);
        QCOMPARE(win::DialogResult(dialog_), win::INT_PTR{1});
        QCOMPARE(std::string(g_reportOptions.outputPath), ExportFolder() + "März łΩ.txt");
    }

    void longUtf8FileNameKeepsWholeCharacters() {
        open();
        // 28 characters of two bytes each: all 28 are taken, none is split.
        edit(1040)->setText(QString(30, QChar(0x142)));
        QTest::mouseClick(widget(1), Qt::LeftButton);
        // The letter U+0142 takes two bytes in UTF-8, so the 28 characters are 56 bytes. A limit
        // counted in bytes would end the name after 14 of them.
        QString expected(28, QChar(0x142));
        QCOMPARE(std::string(g_reportOptions.outputPath), ExportFolder() + expected.toStdString());
    }

    void fileNameLeadingOutOfTheFolderIsRefused_data() {
        QTest::addColumn<QString>("name");
        // The first three names contain a slash. The last two do not, but name a folder by
        // themselves, so a search for slashes alone would let them through.
        QTest::newRow("parent folder") << "../users";
        QTest::newRow("sub-folder") << "sub/report.txt";
        QTest::newRow("absolute") << "/tmp/report.txt";
        QTest::newRow("two dots") << "..";
        QTest::newRow("one dot") << ".";
    }

    void dotsInsideANameAreAnOrdinaryFile() {
        open();
        // The counterpart to the refused "..": two dots matter only when they are the whole name.
        edit(1040)->setText("a..b.txt");
        QTest::mouseClick(widget(1), Qt::LeftButton);
        QCOMPARE(win::DialogResult(dialog_), win::INT_PTR{1});
        QCOMPARE(std::string(g_reportOptions.outputPath), ExportFolder() + "a..b.txt");
    }

    void fileNameTypingStopsAt28Characters() {
        open();
        QLineEdit* field = edit(kFileName);
        // With the default name selected, the first key replaces it, so all 28 characters left in
        // the field are typed ones.
        field->selectAll();
        QTest::keyClicks(field, QString(40, QChar('n')));
        QCOMPARE(field->text(), QString(28, QChar('n')));
    }
    void fileNameLeadingOutOfTheFolderIsRefused() {
        // The rows come from the function of the same name with _data, which stands further up.
        QFETCH(QString, name);
        open();
        edit(1040)->setText(name);
        QTest::mouseClick(widget(1), Qt::LeftButton);
        QVERIFY(!win::IsDialogEnded(dialog_));
        QCOMPARE(presenter_->messages().size(), std::size_t{1});
        const corvane::Message& shown = presenter_->messages()[0];
        QCOMPARE(shown.source, corvane::MessageSource::Box);
        QCOMPARE(shown.caption, std::string("Error"));
        // Looks for the part that states the rule, so the words around it may change without
        // breaking the test.
        QVERIFY(shown.text.find("cannot contain \"/\" or be \".\" or \"..\"") !=
                std::string::npos);
        QTRY_COMPARE(win::GetFocus(), item(1040));
    }

    void exportFolderTooLongLeavesThePathEmpty() {
        std::string deep;
        // The loop ends at 43 times 7 characters, 301 in all, which is more than the 259 that
        // ExportFolder allows for a path.
        while (deep.size() < 300) {
            deep += "folder/";
        }
        // Written before the dialog opens, so the long folder is in place however early the dialog
        // reads it.
        home_->WriteProfile("[GENERAL]\nExportPath=" + deep + "\n");
        open();
        QTest::mouseClick(widget(1), Qt::LeftButton);
        // OK still succeeds; the empty path is the sign that no usable file could be named.
        QCOMPARE(win::DialogResult(dialog_), win::INT_PTR{1});
        // Never the bare file name, which would be written into the working folder.
        QCOMPARE(std::string(g_reportOptions.outputPath), std::string());
    }

    void typedProviderIsAnOrdinaryId() {
        open();
        QLineEdit* field = edit(kFromProvider);
        field->selectAll();
        // The field takes four typed characters, so the five of "<ALL>" cannot be entered by key.
        // What remains, "<ALL", is treated as an ID and not as the open bound.
        QTest::keyClicks(field, "<ALLX");
        QCOMPARE(field->text(), QStringLiteral("<ALL"));
        // "!" is 0x21 and "<" is 0x3c, so this last provider lies before the first one and the
        // range is refused.
        win::SetDlgItemText(dialog_, kToProvider, "!");
        QTest::mouseClick(widget(1), Qt::LeftButton);
        // "<ALL" sorts after "!", so it is a bound like any other ID.
        QCOMPARE(presenter_->messages().size(), std::size_t{1});
        QCOMPARE(presenter_->messages()[0].number, 9084);
        // "Z" is 0x5a and lies after "<", so the same dialog, still open after the refusal, now
        // accepts the range.
        win::SetDlgItemText(dialog_, kToProvider, "Z");
        QTest::mouseClick(widget(1), Qt::LeftButton);
        QCOMPARE(win::DialogResult(dialog_), win::INT_PTR{1});
        QCOMPARE(std::string(g_reportOptions.fromProvider), std::string("<ALL"));
    }

    void cancelEscapeAndCloseEndWithZero_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("cancel button") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("close") << 2;
    }
    void cancelEscapeAndCloseEndWithZero() {
        QFETCH(int, way);
        // Taken before opening, so that leaving the dialog by any of the three ways can be held
        // against the options as they were.
        const ReportOptions before = g_reportOptions;
        open();
        if (way == 0) {
            // Control 2 is the standard IDCANCEL.
            QTest::mouseClick(widget(2), Qt::LeftButton);
        } else if (way == 1) {
            // Sent to an edit field and not to the dialog, as happens when the user presses Escape
            // while typing.
            QTest::keyClick(widget(kFromDate), Qt::Key_Escape);
        } else {
            WidgetFromWindow(dialog_)->close();
        }
        QVERIFY(win::IsDialogEnded(dialog_));
        QCOMPARE(win::DialogResult(dialog_), win::INT_PTR{0});
        QCOMPARE(g_reportOptions.fromDate, before.fromDate);
        QCOMPARE(g_reportOptions.recordKind, before.recordKind);
    }

    void modalDialogReturnsOne() {
        // ShowOptionsDialog does not return until the dialog ends, so the click on OK has to be
        // arranged beforehand. It runs while the call below is waiting.
        daybrook::testing::AnswerNextModal([](QWidget* modal) {
            const HWND ok = win::GetDlgItem(WindowFromWidget(modal), 1);
            QTest::mouseClick(WidgetFromWindow(ok), Qt::LeftButton);
        });
        QCOMPARE(ShowOptionsDialog(nullptr), 1);
        QCOMPARE(g_reportOptions.recordKind, RecordKind::LedgerTransactions);
    }

    void providerPickerAnswersBecomeTheField_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("answer");
        // The ID the picker is expected to receive as the current one. "<ALL>" is no ID, so it is
        // passed as an empty text, just as an empty field is.
        QTest::addColumn<QByteArray>("passed");
        QTest::addColumn<QByteArray>("result");
        // An answer of 0 means that nothing was chosen, and the field keeps its text.
        QTest::newRow("cancelled")
            << QByteArray("DR1") << 0 << QByteArray("DR1") << QByteArray("DR1");
        QTest::newRow("all row") << QByteArray("DR1") << int{kAllResourcesValue}
                                 << QByteArray("DR1") << QByteArray("<ALL>");
        QTest::newRow("all field passes nothing")
            << QByteArray("<ALL>") << Packed("DR2\0") << QByteArray("") << QByteArray("DR2");
        QTest::newRow("empty field passes nothing")
            << QByteArray("") << Packed("ABCD") << QByteArray("") << QByteArray("ABCD");
        // The answer holds the four characters "AB C"; the ID ends at the first blank, so the
        // field gets "AB".
        QTest::newRow("cut at a blank")
            << QByteArray("X") << Packed("AB C") << QByteArray("X") << QByteArray("AB");
    }
    void providerPickerAnswersBecomeTheField() {
        QFETCH(QByteArray, field);
        QFETCH(int, answer);
        QFETCH(QByteArray, passed);
        QFETCH(QByteArray, result);
        // Differs from every expected value, the empty text included, so a picker that was never
        // called does not pass for one that was given nothing.
        QByteArray seen = "untouched";
        int seenKind = 0;
        int seenOfferAll = 0;
        RangePickers pickers;
        pickers.selectResource = [&](HWND owner, HINSTANCE, int kind, const char* currentId,
                                     int offerAll) {
            seen = currentId;
            seenKind = kind;
            seenOfferAll = offerAll;
            // A wrong owner is answered like a cancelled picker, which leaves the field unchanged
            // and so fails the rows that expect a new text.
            return owner == dialog_ ? static_cast<std::int32_t>(answer) : 0;
        };
        SetRangePickers(pickers);
        open();
        win::SetDlgItemText(dialog_, kToProvider, field.constData());
        QTest::mouseClick(widget(kPickToProvider), Qt::LeftButton);
        QCOMPARE(seen, passed);
        QCOMPARE(seenKind, 1);
        QCOMPARE(seenOfferAll, 1);
        QCOMPARE(QByteArray(text(kToProvider).c_str()), result);
        // The focus goes to the field the answer belongs to and does not stay on the button.
        QTRY_COMPARE(win::GetFocus(), item(kToProvider));
    }

    void billingTypePickerAnswersBecomeTheField_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("result");
        QTest::newRow("a billing type") << 7 << QByteArray("7");
        // Here 0 is the line for all types and -1 means nothing chosen, unlike the provider
        // picker, where 0 is the cancelled answer.
        QTest::newRow("the all line") << 0 << QByteArray("<ALL>");
        QTest::newRow("nothing chosen") << -1 << QByteArray("12");
    }
    void billingTypePickerAnswersBecomeTheField() {
        QFETCH(int, answer);
        QFETCH(QByteArray, result);
        int seenFile = 0;
        int seenType = 0;
        RangePickers pickers;
        pickers.selectBillingType = [&](HWND, HINSTANCE, const TableDesc& table,
                                        std::uint8_t type) {
            seenFile = table.fileNo;
            seenType = type;
            // Narrowed to the picker's 16-bit return type; the answers 7, 0 and -1 all fit, and -1
            // keeps its sign.
            return static_cast<std::int16_t>(answer);
        };
        SetRangePickers(pickers);
        open();
        // A number that none of the answers gives, so the last row can tell a field left alone
        // from one written anew.
        win::SetDlgItemText(dialog_, kFromBillingType, "12");
        QTest::mouseClick(widget(kPickFromBillingType), Qt::LeftButton);
        QCOMPARE(seenFile, int{DefinitionTable.fileNo});
        QCOMPARE(seenType, 1);
        QCOMPARE(QByteArray(text(kFromBillingType).c_str()), result);
        QTRY_COMPARE(win::GetFocus(), item(kFromBillingType));
    }

    void withoutPickersTheButtonsLeaveTheField_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("button");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("provider") << kFromProvider << kPickFromProvider << QByteArray("DR1");
        QTest::newRow("billing type") << kToBillingType << kPickToBillingType << QByteArray("12");
    }
    void withoutPickersTheButtonsLeaveTheField() {
        QFETCH(int, field);
        QFETCH(int, button);
        QFETCH(QByteArray, text);
        // The state under test is that no picker is installed, so it is set here and not left to
        // the cleanup of an earlier test.
        SetRangePickers({});
        open();
        win::SetDlgItemText(dialog_, field, text.constData());
        QTest::mouseClick(widget(button), Qt::LeftButton);
        // The fetched variable text hides the member function of that name, hence the this.
        QCOMPARE(QByteArray(this->text(field).c_str()), text);
        QTRY_COMPARE(win::GetFocus(), item(field));
    }

  private:
    // Not a slot, so Qt Test does not run it as a test. Anything the dialog reads on opening, such
    // as the clock, must be set before the call.
    void open() {
        dialog_ =
            win::CreateDialogParam(nullptr, kOptionsDialogName, nullptr, OptionsDialogProc, 0);
        QVERIFY(dialog_ != nullptr);
        // Keys and focus depend on the window being active, which the window system may grant only
        // after a while.
        QVERIFY(QTest::qWaitForWindowActive(WidgetFromWindow(dialog_)));
    }
    HWND item(int number) const { return win::GetDlgItem(dialog_, number); }
    QWidget* widget(int number) const { return WidgetFromWindow(item(number)); }
    // Null if the control is not a line edit, so use it for the text fields alone.
    QLineEdit* edit(int number) const { return dynamic_cast<QLineEdit*>(widget(number)); }
    bool checked(int number) const {
        return win::IsDlgButtonChecked(dialog_, number) == win::BST_CHECKED;
    }
    std::string text(int number) const {
        // Room for 63 characters and the terminator, more than the field texts compared through it
        // need; a longer text would come back cut.
        char buffer[64] = {};
        win::GetDlgItemText(dialog_, number, buffer, sizeof buffer);
        return buffer;
    }

    std::unique_ptr<daybrook::testing::TempSuiteHome> home_;
    std::unique_ptr<daybrook::testing::RecordingPresenter> presenter_;
    // Null while no dialog is open, which is how cleanup knows whether there is one to destroy.
    HWND dialog_ = nullptr;
};

QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"

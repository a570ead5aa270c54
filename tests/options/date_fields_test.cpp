// Tests of the date entry fields: blank trimming, the readers and the century window that
// slides with the clock, the focus-loss rewrite and the checks on OK with their messages.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>

#include "corvane/clock.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_proc.h"
#include "options/date_fields.h"
#include "options/options_dialog.h"
#include "options/trim_blanks.h"
#include "qt_window.h"
#include "resources/dialog_template.h"
#include "resources/options_controls.h"
#include "tests/support/recording_presenter.h"

using namespace options_controls;

namespace {

// QLM_DateIn takes 16-bit parts, so the ints of the data tables are narrowed here once. The date
// holds until the next call, and cleanup ends it by passing 0.
void SetToday(int year, int month, int day) {
    corvane::SetTodayForTesting(QLM_DateIn(static_cast<int16_t>(year), static_cast<int16_t>(month),
                                           static_cast<int16_t>(day)));
}

}  // namespace

// Fixes today's date and records messages, so that neither the real clock nor a message box
// decides a result. The text readers are called directly, while the field tests run against the
// real options dialog through the win:: calls.
class DateFieldsTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs this before each test function and before each data row, so no row sees the
    // messages or the date of the one before. Rows that need another year override 17 May 2024
    // themselves.
    void init() {
        home_ = std::make_unique<daybrook::testing::TempSuiteHome>();
        presenter_ = std::make_unique<daybrook::testing::RecordingPresenter>();
        SetToday(2024, 5, 17);
    }
    void cleanup() {
        // Tests of the plain text functions open no dialog, hence the null check. The dialog goes
        // first, while the presenter and the home it may still use exist, and the handle is nulled
        // so that the next cleanup does not destroy it again.
        if (dialog_ != nullptr) {
            win::DestroyWindow(dialog_);
            dialog_ = nullptr;
        }
        corvane::SetTodayForTesting(0);
        presenter_.reset();
        home_.reset();
    }

    void blanksAreTrimmedInPlace_data() {
        QTest::addColumn<QByteArray>("text");
        // Both result columns start from the same text: one holds it after the leading blanks are
        // cut, the other after the trailing ones. "All blanks" must come out empty either way, so
        // the scan from the end has to stop at the start of the buffer.
        QTest::addColumn<QByteArray>("leading");
        QTest::addColumn<QByteArray>("trailing");
        QTest::newRow("both ends")
            << QByteArray("  a b  ") << QByteArray("a b  ") << QByteArray("  a b");
        QTest::newRow("all blanks") << QByteArray("   ") << QByteArray("") << QByteArray("");
        QTest::newRow("empty") << QByteArray("") << QByteArray("") << QByteArray("");
        QTest::newRow("tab is no blank")
            << QByteArray("\tx\t") << QByteArray("\tx\t") << QByteArray("\tx\t");
    }
    void blanksAreTrimmedInPlace() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, leading);
        QFETCH(QByteArray, trailing);
        std::string a(text.constData());
        // The returned pointer must be the buffer itself, so the remaining text is moved to the
        // front instead of a pointer being advanced past the blanks. The string object keeps its
        // old size, which is why the result is read up to its NUL through c_str().
        QCOMPARE(TrimLeadingBlanks(a.data()), a.data());
        QCOMPARE(QByteArray(a.c_str()), leading);
        std::string b(text.constData());
        QCOMPARE(TrimTrailingBlanks(b.data()), b.data());
        QCOMPARE(QByteArray(b.c_str()), trailing);
    }

    void typedTextIsNormalised_data() {
        QTest::addColumn<int>("todayYear");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("standard");  // empty: not convertible
        QTest::newRow("short slashes") << 2024 << QByteArray("1/2/03") << QByteArray("01/02/2003");
        QTest::newRow("six digits") << 2024 << QByteArray("010203") << QByteArray("01/02/2003");
        // The window follows the year of the clock. In all these rows a two-digit year below
        // (today's year - 1980) mod 100 falls in the 2000s, and the others in the 1900s: for 2024
        // the pivot is 44, so 43 gives 2043 and 44 gives 1944.
        QTest::newRow("year 50 in 1900s")
            << 2024 << QByteArray("01/02/50") << QByteArray("01/02/1950");
        QTest::newRow("year 43 in 2000s")
            << 2024 << QByteArray("01/02/43") << QByteArray("01/02/2043");
        QTest::newRow("year 44 at the pivot")
            << 2024 << QByteArray("01/02/44") << QByteArray("01/02/1944");
        QTest::newRow("blanks around")
            << 2024 << QByteArray("  01/02/03 ") << QByteArray("01/02/2003");
        // For 2085 the pivot is 105 mod 100 = 5, so 04 stays in 2004 while 05 already goes back to
        // 1905.
        QTest::newRow("window moves: 04")
            << 2085 << QByteArray("01/02/04") << QByteArray("01/02/2004");
        QTest::newRow("window moves: 05")
            << 2085 << QByteArray("01/02/05") << QByteArray("01/02/1905");
        QTest::newRow("hyphens take the general reader")
            << 2024 << QByteArray("01-02-2003") << QByteArray("01/02/2003");
        QTest::newRow("four-digit year")
            << 2024 << QByteArray("1/2/2024") << QByteArray("01/02/2024");
        QTest::newRow("29 Feb of a leap year")
            << 2024 << QByteArray("02/29/2024") << QByteArray("02/29/2024");
        QTest::newRow("29 Feb of a common year")
            << 2024 << QByteArray("02/29/2023") << QByteArray();
        // Year 00 is checked in 2000 (a leap year), then the window puts it in 1900.
        QTest::newRow("29 Feb 00 windowed to 1900")
            << 2080 << QByteArray("02/29/00") << QByteArray();
        QTest::newRow("29 Feb 00 windowed to 2000")
            << 2024 << QByteArray("022900") << QByteArray("02/29/2000");
        QTest::newRow("no date") << 2024 << QByteArray("abc") << QByteArray();
        QTest::newRow("empty") << 2024 << QByteArray("") << QByteArray();
    }
    void typedTextIsNormalised() {
        QFETCH(int, todayYear);
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, standard);
        SetToday(todayYear, 6, 1);
        char out[kDateTextSize] = {};
        const int16_t converted = NormalizeDateText(typed.constData(), out);
        // An empty standard text stands for a refused input, so the return value is compared first
        // and the buffer is looked at only after a success.
        QCOMPARE(converted != 0, !standard.isEmpty());
        if (converted != 0) {
            QCOMPARE(QByteArray(out), standard);
        }
    }

    void readersGiveDayNumbers() {
        QCOMPARE(TextToDate("03/01/2023"), QLM_DateIn(2023, 3, 1));
        QCOMPARE(TextToDate("02/29/2023"), 0);
        QCOMPARE(TextToDate(""), 0);
        QCOMPARE(ShortYearTextToDate("01/02/16"), QLM_DateIn(2016, 1, 2));
        // This reader splits between 16 and 17 although the clock stands in 2024, where
        // NormalizeDateText still puts 43 in the 2000s. The two must not be swapped for one
        // another.
        QCOMPARE(ShortYearTextToDate("01/02/17"), QLM_DateIn(1917, 1, 2));
        QCOMPARE(ShortYearTextToDate("xx"), 0);
        QCOMPARE(ShortYearTextToDate(""), 0);
    }

    void fieldIsReadOnOk_data() {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<bool>("required");
        QTest::addColumn<int>("result");
        // A required field tells two failures apart: 9046 when it holds nothing at all, 9047 when
        // it holds something that is no date, blanks included. In both cases the text stays as
        // typed.
        QTest::addColumn<int>("message");  // 0: none
        QTest::addColumn<QByteArray>("shown");
        QTest::addColumn<int>("date");  // as y*10000+m*100+d; 0 = no date
        QTest::newRow("empty") << QByteArray("") << true << 0 << 9046 << QByteArray("") << 0;
        QTest::newRow("one blank") << QByteArray(" ") << true << 0 << 9047 << QByteArray(" ") << 0;
        QTest::newRow("three blanks")
            << QByteArray("   ") << true << 0 << 9047 << QByteArray("   ") << 0;
        QTest::newRow("no date") << QByteArray("abc") << true << 0 << 9047 << QByteArray("abc")
                                 << 0;
        QTest::newRow("29 Feb common")
            << QByteArray("02/29/2023") << true << 0 << 9047 << QByteArray("02/29/2023") << 0;
        QTest::newRow("short year no day")
            << QByteArray("02/30/24") << true << 0 << 9047 << QByteArray("02/30/24") << 0;
        QTest::newRow("short year")
            << QByteArray("1/2/03") << true << 1 << 0 << QByteArray("01/02/2003") << 20030102;
        // Only the first ten characters count, so the rest of the text is dropped and the field is
        // rewritten without it.
        QTest::newRow("more than 10 characters") << QByteArray("05/17/2024 and more") << true << 1
                                                 << 0 << QByteArray("05/17/2024") << 20240517;
        QTest::newRow("empty, optional")
            << QByteArray("") << false << 1 << 0 << QByteArray("") << 0;
        // An optional field may hold one blank: that passes as no date, and the blank is left in
        // place.
        QTest::newRow("one blank, optional")
            << QByteArray(" ") << false << 1 << 0 << QByteArray(" ") << 0;
    }
    void fieldIsReadOnOk() {
        QFETCH(QByteArray, typed);
        QFETCH(bool, required);
        QFETCH(int, result);
        QFETCH(int, message);
        QFETCH(QByteArray, shown);
        QFETCH(int, date);
        openDialog();
        auto* field =
            dynamic_cast<QLineEdit*>(WidgetFromWindow(win::GetDlgItem(dialog_, kFromDate)));
        // The focus is moved to another field first, so that finding it back in the date field at
        // the end proves that ReadDateField put it there.
        win::SetFocus(win::GetDlgItem(dialog_, kFileName));
        QTRY_VERIFY(!field->hasFocus());
        win::SetDlgItemText(dialog_, kFromDate, typed.constData());
        // Drops whatever opening the dialog or moving the focus may have reported, so that only
        // the messages of the read are counted.
        presenter_->Clear();

        // A start value that no row expects shows that the date is really written, even when the
        // outcome is 0 for an empty optional field.
        DateNum read = 12345;
        QCOMPARE(int{ReadDateField(dialog_, kFromDate, &read, required ? 1 : 0)}, result);
        // Longer than every typed text, so a shortened result comes from the field and not from
        // this buffer.
        char text[40] = {};
        win::GetDlgItemText(dialog_, kFromDate, text, sizeof text);
        QCOMPARE(QByteArray(text), shown);
        if (message == 0) {
            QVERIFY(presenter_->messages().empty());
            // Takes the packed date apart: 20240517 / 10000 = 2024, 20240517 / 100 % 100 = 5 and
            // 20240517 % 100 = 17.
            const DateNum expected = date == 0 ? 0
                                               : QLM_DateIn(static_cast<int16_t>(date / 10000),
                                                            static_cast<int16_t>(date / 100 % 100),
                                                            static_cast<int16_t>(date % 100));
            QCOMPARE(read, expected);
            return;
        }
        QCOMPARE(presenter_->messages().size(), std::size_t{1});
        QCOMPARE(presenter_->messages()[0].number, message);
        QCOMPARE(presenter_->messages()[0].kind, int{QLM_KIND_ERROR});
        QTRY_VERIFY(field->hasFocus());
        // After an error the whole text is selected, so that the next key typed replaces it.
        QCOMPARE(field->selectedText(), field->text());
    }

    void leavingTheFieldRewritesIt() {
        openDialog();
        auto* field =
            dynamic_cast<QLineEdit*>(WidgetFromWindow(win::GetDlgItem(dialog_, kFromDate)));
        QTRY_VERIFY(field->hasFocus());
        field->clear();
        QTest::keyClicks(field, "010203");
        // Tab moves the focus on, and that loss alone triggers the rewrite; OK is not pressed
        // here.
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(field->text(), QStringLiteral("01/02/2003"));

        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->clear();
        QTest::keyClicks(field, "13/45/99");
        QTest::keyClick(field, Qt::Key_Tab);
        // Unconvertible text stays as typed, and nothing is said until OK.
        QCOMPARE(field->text(), QStringLiteral("13/45/99"));
        QVERIFY(presenter_->messages().empty());
    }

    void killFocusLooksOnlyAtFocusLoss() {
        openDialog();
        win::SetDlgItemText(dialog_, kFromDate, "1/2/03");
        // The low word carries the control number and the high word the notification code. Any
        // code but 512, which edit fields send on losing the focus, must return 0 and leave the
        // text alone.
        QCOMPARE(int{DateFieldKillFocus(dialog_, win::MAKEWPARAM(kFromDate, 0x300), 0)}, 0);
        char text[12] = {};
        win::GetDlgItemText(dialog_, kFromDate, text, sizeof text);
        QCOMPARE(QByteArray(text), QByteArray("1/2/03"));
        QCOMPARE(int{DateFieldKillFocus(dialog_, win::MAKEWPARAM(kFromDate, 512), 0)}, 1);
        win::GetDlgItemText(dialog_, kFromDate, text, sizeof text);
        QCOMPARE(QByteArray(text), QByteArray("01/02/2003"));
    }

  private:
    // Uses the real dialog procedure, so its opening code and its focus handling run as in the
    // program. The handle is stored before the checks, so cleanup destroys the dialog even if it
    // never becomes active. Waiting for activation matters because widgets get the keyboard focus
    // only in the active window.
    void openDialog() {
        dialog_ =
            win::CreateDialogParam(nullptr, kOptionsDialogName, nullptr, OptionsDialogProc, 0);
        QVERIFY(dialog_ != nullptr);
        QVERIFY(QTest::qWaitForWindowActive(WidgetFromWindow(dialog_)));
    }

    std::unique_ptr<daybrook::testing::TempSuiteHome> home_;
    std::unique_ptr<daybrook::testing::RecordingPresenter> presenter_;
    HWND dialog_ = nullptr;
};

// Supplies main with a QApplication. The .moc include has to follow because the Q_OBJECT class is
// defined in a source file, not in a header.
QTEST_MAIN(DateFieldsTest)
#include "date_fields_test.moc"

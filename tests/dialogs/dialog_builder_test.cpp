// Tests of the dialog templates and their builder on real widgets: dialog units, Tab order,
// radio groups, controls found by number, the keyboard's commands and list notifications.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <utility>
#include <vector>

#include "dialogs/dialog_builder.h"
#include "dialogs/dialog_edit.h"
#include "dialogs/dialog_items.h"
#include "qt_window.h"
#include "resources/dialog_template.h"
#include "resources/find_def_controls.h"
#include "resources/options_controls.h"
#include "resources/select_rsc_controls.h"

using namespace options_controls;
using namespace find_def_controls;
using namespace select_rsc_controls;

namespace {

using Command = std::pair<int, int>;

// The caller owns the dialog, which has no parent. A name without a template gives an empty
// pointer.
std::unique_ptr<TemplateDialog> Build(const char* name) {
    const DialogTemplate* dialogTemplate = FindDialogTemplate(name);
    if (dialogTemplate == nullptr) {
        return nullptr;
    }
    return BuildDialog(*dialogTemplate, nullptr);
}

// Shows the dialog, makes it the active window and records its commands.
struct ShownDialog {
    // Both handlers are in place before the dialog is shown, so commands sent while it opens or
    // takes the focus are recorded too; tests clear the list before the step they check. The
    // handlers keep a pointer to this object, so it must stay where it was built.
    explicit ShownDialog(const char* name) : dialog(Build(name)) {
        dialog->setCommandHandler(
            [this](int number, int code) { commands.emplace_back(number, code); });
        dialog->setNotifyHandler(
            [this](const ControlNotification& notification) { notes.push_back(notification); });
        dialog->show();
        // Activation is a request that the window system answers later. Tests that send keys
        // therefore wait for the window to become active first.
        dialog->activateWindow();
    }
    HWND handle() const { return WindowFromWidget(dialog.get()); }
    QWidget* control(int number) const { return Control(dialog.get(), number); }

    std::unique_ptr<TemplateDialog> dialog;
    std::vector<Command> commands;
    std::vector<ControlNotification> notes;
};

// The face this machine's font configuration gives for sans serif (fonts-dejavu-core), so
// that the pixel sizes below are what a user of it sees; measured once with Qt's offscreen
// platform (96 dots per inch).
constexpr char kKnownFace[] = "DejaVu Sans";

}  // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data is not a
// test: it supplies the rows for the slot of the same name, which runs once for each row and reads
// the columns with QFETCH.
class DialogBuilderTest : public QObject {
    Q_OBJECT

  private slots:
    void templatesAreFoundByTheirResourceNames() {
        const DialogTemplate* options = FindDialogTemplate("IDD_TALLYRUNOPTIONS");
        QVERIFY(options != nullptr);
        QCOMPARE(QString::fromLatin1(options->caption), QStringLiteral("Procedure Log Report"));
        QCOMPARE(options->width, 208);
        QCOMPARE(options->height, 282);
        QCOMPARE(options->fontPointSize, 8);
        QCOMPARE(QString::fromLatin1(options->fontFace), QStringLiteral("MS Sans Serif"));
        QVERIFY(FindDialogTemplate("LB_DLG_FIND_DEF") != nullptr);
        QVERIFY(FindDialogTemplate("LB_DLG_SELECT_RSC") != nullptr);
        // An unknown name must give null and not some default template, as Build relies on it.
        QVERIFY(FindDialogTemplate("IDD_NONE") == nullptr);
    }

    // The alphabet of DejaVu Sans is 353 pixels wide at 8 points (6.79 a letter; Qt's own
    // average character width says 6), 417 at 10 and 514 at 12.
    void baseUnitsAreTheAlphabetsWidthOver52AndTheLineHeight_data() {
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // The width is rounded to the nearest pixel: 353 / 52 is 6.79 and gives 7, 417 / 52 is
        // 8.02 and gives 8, 514 / 52 is 9.88 and gives 10. The second number is the height of a
        // line.
        QTest::newRow("8 points") << 8 << 7 << 13;
        QTest::newRow("10 points") << 10 << 8 << 15;
        QTest::newRow("12 points") << 12 << 10 << 19;
    }
    void baseUnitsAreTheAlphabetsWidthOver52AndTheLineHeight() {
        QFETCH(int, pointSize);
        QFETCH(int, x);
        QFETCH(int, y);
        QFont font(kKnownFace);
        font.setPointSize(pointSize);
        // Font matching silently substitutes another face when one is absent. Checking the family
        // first makes a machine without this font fail here, and not with puzzling pixel sizes
        // below.
        QCOMPARE(QFontInfo(font).family(), QString(kKnownFace));
        const DialogBaseUnits units = BaseUnitsOf(font);
        QCOMPARE(units.x, x);
        QCOMPARE(units.y, y);
    }

    void dialogUnitsBecomePixelsRoundedToTheNearest() {
        // Base units 7 by 13: 4 dialog units are 7 pixels across, 8 are 13 down.
        QCOMPARE(DialogUnitsToPixels(QRect(44, 40, 44, 13), {7, 13}), QRect(77, 65, 77, 21));
        // Across, 145 x 7 / 4 is 253.75 and gives 254; down, 38 x 13 / 8 is 61.75 and gives 62.
        // The height of 12 is 19.5 pixels and goes up to 20. Position and size are each rounded by
        // themselves, so the far edge may differ by a pixel from one computed directly.
        QCOMPARE(DialogUnitsToPixels(QRect(145, 38, 32, 12), {7, 13}), QRect(254, 62, 56, 20));
        // Halves go up (1.5 and 4.5 pixels), as the suite's dialogs round.
        QCOMPARE(DialogUnitsToPixels(QRect(1, 4, 3, 0), {6, 9}), QRect(2, 5, 5, 0));
    }

    void dialogAndControlsArePlacedInDialogUnits() {
        // The template's face is not on the system: its point size in the general face.
        auto dialog = Build(kOptionsDialogName);
        QCOMPARE(dialog->font().pointSize(), 8);
        QCOMPARE(QFontInfo(dialog->font()).family(), QString(kKnownFace));
        QCOMPARE(dialog->baseUnits().x, 7);
        QCOMPARE(dialog->baseUnits().y, 13);
        // 208 x 7 / 4 is exactly 364, and 282 x 13 / 8 is 458.25, which rounds down to 458.
        QCOMPARE(dialog->size(), QSize(364, 458));  // 208 by 282 dialog units

        struct Placed {
            int number;
            QRect pixels;
        };
        // Each row gives the expected pixels, with the template's dialog units beside it. For
        // kToProviderLabel, 131 x 7 / 4 is 229.25 and gives 229, 55 x 13 / 8 is 89.375 and gives
        // 89, and the size of 12 by 10 becomes 21 by 16.
        for (const Placed& p : {Placed{kFromDate, {77, 65, 77, 21}},             // 44, 40, 44, 13
                                Placed{kFromProvider, {254, 62, 56, 20}},        // 145, 38, 32, 12
                                Placed{kIncludeInsurance, {65, 249, 217, 18}},   // 37, 153, 124, 11
                                Placed{1, {292, 374, 58, 26}},                   // 167, 230, 33, 16
                                Placed{kToBillingType, {254, 176, 56, 20}},      // 145, 108, 32, 12
                                Placed{kToProviderLabel, {229, 89, 21, 16}}}) {  // 131, 55, 12, 10
            const QWidget* control = Control(dialog.get(), p.number);
            QVERIFY2(control != nullptr, qPrintable(QString::number(p.number)));
            QCOMPARE(control->geometry(), p.pixels);
        }
    }

    // A dynamic_cast gives null both for a missing control and for one of another class, so each
    // check covers the number and the kind at once.
    void controlsAreFoundByNumberAsTheirKind() {
        auto options = Build(kOptionsDialogName);
        QVERIFY(dynamic_cast<QLineEdit*>(Control(options.get(), kFromDate)) != nullptr);
        QVERIFY(dynamic_cast<QRadioButton*>(Control(options.get(), kEntryDate)) != nullptr);
        QVERIFY(dynamic_cast<QCheckBox*>(Control(options.get(), kIncludeInsurance)) != nullptr);
        QVERIFY(dynamic_cast<QPushButton*>(Control(options.get(), kPickFromProvider)) != nullptr);
        auto* sunken = dynamic_cast<QLabel*>(Control(options.get(), kFromBillingType));
        QVERIFY(sunken != nullptr);
        QCOMPARE(sunken->frameShadow(), QFrame::Sunken);
        auto* rightLabel = dynamic_cast<QLabel*>(Control(options.get(), kToProviderLabel));
        QVERIFY(rightLabel != nullptr);
        QVERIFY(rightLabel->alignment() & Qt::AlignRight);
        QCOMPARE(ControlNumber(Control(options.get(), kFileName)), kFileName);
        QVERIFY(Control(options.get(), 9999) == nullptr);
        // The dialog itself is not a control and has number 0, which keeps it apart from the
        // numbered widgets inside it.
        QCOMPARE(ControlNumber(options.get()), 0);

        auto findDef = Build(kFindDefinitionDialogName);
        QVERIFY(dynamic_cast<QListWidget*>(Control(findDef.get(), kDefinitionList)) != nullptr);
        // Button 1 is the default one, which matters for the Return key: pressed in a field, it
        // sends that button's command.
        QVERIFY(dynamic_cast<QPushButton*>(Control(findDef.get(), 1))->isDefault());
        QVERIFY(!dynamic_cast<QPushButton*>(Control(findDef.get(), 2))->isDefault());

        auto selectRsc = Build(kSelectResourceDialogName);
        auto* view = dynamic_cast<QTreeWidget*>(Control(selectRsc.get(), kResourceList));
        QVERIFY(view != nullptr);
        QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!view->isHeaderHidden());
        QCOMPARE(selectRsc->windowTitle(), QStringLiteral("Select Resource"));
    }

    void tabVisitsTheTabStopsInResourceOrder() {
        ShownDialog shown(kOptionsDialogName);
        QVERIFY(QTest::qWaitForWindowActive(shown.dialog.get()));
        shown.control(kFromDate)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(kFromDate));
        std::vector<int> visited{kFromDate};
        // There are thirteen tab stops, so the thirteenth Tab must come back to the first field.
        // That is why the expected list begins and ends with kFromDate; a stop added to the
        // template needs one more turn here.
        for (int i = 0; i < 13; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(ControlNumber(QApplication::focusWidget()));
        }
        const std::vector<int> expected{kFromDate,
                                        kToDate,
                                        kFromProvider,
                                        kToProvider,
                                        kPickFromProvider,
                                        kPickToProvider,
                                        kIncludeInsurance,
                                        kFileName,
                                        1,
                                        2,
                                        kAutoLaunch,
                                        kPickFromBillingType,
                                        kPickToBillingType,
                                        kFromDate};
        QCOMPARE(visited, expected);
    }

    // Qt would by default make all radio buttons of one parent exclude each other. The builder has
    // to split them by the template's groups, so one button is checked in each of two groups, and
    // a click in one must leave the other alone.
    void radioButtonsFormTheTemplatesGroups() {
        ShownDialog shown(kOptionsDialogName);
        const HWND dialog = shown.handle();
        win::CheckDlgButton(dialog, kEntryDate, win::BST_CHECKED);
        win::CheckDlgButton(dialog, kLedgerOnly, win::BST_CHECKED);
        QTest::mouseClick(shown.control(kProcedureDate), Qt::LeftButton);
        QCOMPARE(win::IsDlgButtonChecked(dialog, kProcedureDate), win::BST_CHECKED);
        QCOMPARE(win::IsDlgButtonChecked(dialog, kEntryDate), win::BST_UNCHECKED);
        QCOMPARE(win::IsDlgButtonChecked(dialog, kLedgerOnly), win::BST_CHECKED);

        QTest::mouseClick(shown.control(kAllRecords), Qt::LeftButton);
        QCOMPARE(win::IsDlgButtonChecked(dialog, kAllRecords), win::BST_CHECKED);
        QCOMPARE(win::IsDlgButtonChecked(dialog, kLedgerOnly), win::BST_UNCHECKED);
        QCOMPARE(win::IsDlgButtonChecked(dialog, kProcedureDate), win::BST_CHECKED);

        const QButtonGroup* kinds =
            dynamic_cast<QRadioButton*>(shown.control(kLedgerOnly))->group();
        QVERIFY(kinds != nullptr);
        // Five buttons belong to the record kinds; the insurance check box that lies among them is
        // not a member.
        QCOMPARE(kinds->buttons().size(), 5);
        QVERIFY(dynamic_cast<QRadioButton*>(shown.control(kProcedureDate))->group() != kinds);

        // The program may clear every button of a group, as the options dialog's opening does.
        win::CheckDlgButton(dialog, kAllRecords, win::BST_UNCHECKED);
        // An exclusive QButtonGroup normally ignores setChecked(false) on its checked button.
        // CheckDlgButton must still manage to clear it, and no other button of the five may be
        // checked in its place.
        for (int number : {kLedgerOnly, kAllRecords, kAllButSpecial, kSpecialAdjustmentsOnly,
                           kInitialBalancesOnly}) {
            QCOMPARE(win::IsDlgButtonChecked(dialog, number), win::BST_UNCHECKED);
        }
        // The arguments are the first and last number of a range and then the button to check
        // within it.
        QVERIFY(win::CheckRadioButton(dialog, kAllRecords, kInitialBalancesOnly,
                                      kSpecialAdjustmentsOnly));
        QCOMPARE(win::IsDlgButtonChecked(dialog, kSpecialAdjustmentsOnly), win::BST_CHECKED);
    }

    void arrowKeysMoveWithinTheTemplateGroup() {
        ShownDialog shown(kOptionsDialogName);
        QVERIFY(QTest::qWaitForWindowActive(shown.dialog.get()));
        const HWND dialog = shown.handle();
        // The walk below runs through the group in the order 1002, 1001, 1033 and so on to 1030,
        // with Right acting as Down. The starting button is checked by the program so that a later
        // selection must come from the arrows.
        win::CheckDlgButton(dialog, 1002, win::BST_CHECKED);
        shown.control(1002)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(1002));
        shown.commands.clear();
        // The insurance box inside the record-kind group is reached, and a radio button
        // reached by an arrow is selected.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), shown.control(1001));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), shown.control(1033));
        QCOMPARE(win::IsDlgButtonChecked(dialog, 1033), win::BST_CHECKED);
        // A single command is expected: stepping onto the check box 1001 reports nothing, while
        // arriving at the radio button 1033 selects it and reports that as a click would.
        QCOMPARE(shown.commands, (std::vector<Command>{{1033, 0}}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), shown.control(1001));
        // Up from the group's first control wraps to its last; a disabled control is passed.
        shown.control(1001)->setEnabled(false);
        QTest::keyClick(shown.control(1033), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), shown.control(1002));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), shown.control(1030));
        QCOMPARE(win::IsDlgButtonChecked(dialog, 1030), win::BST_CHECKED);
        // Down from the last control wraps to the first, the reverse of the step before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), shown.control(1002));
        // The date kinds are a group of their own.
        shown.control(1010)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(shown.control(1010), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), shown.control(1011));
    }

    void keyboardAndCloseSendCommands() {
        ShownDialog shown(kOptionsDialogName);
        QVERIFY(QTest::qWaitForWindowActive(shown.dialog.get()));
        shown.control(kFileName)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(kFileName));
        shown.commands.clear();

        // Return in a field sends 1, Escape sends 2, and closing the window sends 2 as well. None
        // of them ends the dialog by itself: it stays visible until endDialog is called, so the
        // command handler decides.
        QTest::keyClick(shown.control(kFileName), Qt::Key_Return);
        QTest::keyClick(shown.control(kFileName), Qt::Key_Escape);
        shown.dialog->close();
        QCOMPARE(shown.commands, (std::vector<Command>{{1, 0}, {2, 0}, {2, 0}}));
        QVERIFY(shown.dialog->isVisible());

        shown.control(kPickFromProvider)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(kPickFromProvider));
        shown.commands.clear();
        // On a focused push button Return sends that button's own number and not the default
        // button's 1.
        QTest::keyClick(shown.control(kPickFromProvider), Qt::Key_Return);
        QCOMPARE(shown.commands, (std::vector<Command>{{kPickFromProvider, 0}}));

        shown.dialog->endDialog(7);
        QVERIFY(!shown.dialog->isVisible());
        shown.commands.clear();
        // Once the dialog has ended, a command must no longer reach the handler, or its code would
        // run for a dialog that is finished.
        shown.dialog->sendCommand(1, 0);
        QVERIFY(shown.commands.empty());
    }

    void editFieldsReportFocusChanges() {
        ShownDialog shown(kOptionsDialogName);
        QVERIFY(QTest::qWaitForWindowActive(shown.dialog.get()));
        shown.control(kFromDate)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(kFromDate));
        shown.commands.clear();
        QTest::keyClick(shown.control(kFromDate), Qt::Key_Tab);
        // The field being left reports first, with code 512, and then the field being entered,
        // with code 256. A handler can therefore check the old field before the new one gets its
        // turn.
        QCOMPARE(shown.commands, (std::vector<Command>{{kFromDate, 512}, {kToDate, 256}}));
    }

    void typingLimitLeavesProgramTextWhole() {
        ShownDialog shown(kOptionsDialogName);
        const HWND dialog = shown.handle();
        // The cast is to DialogEdit and not to QLineEdit, because a plain QLineEdit cuts its text
        // when setMaxLength is given a smaller limit. Here the five letters of "<ALL>" must
        // survive a limit of 4.
        auto* field = dynamic_cast<DialogEdit*>(shown.control(kFromProvider));
        win::SetDlgItemText(dialog, kFromProvider, "<ALL>");
        win::Edit_LimitText(WindowFromWidget(field), 4);
        QCOMPARE(field->text(), QStringLiteral("<ALL>"));
        field->setCursorPosition(5);
        QTest::keyClicks(field, "x");
        QCOMPARE(field->text(), QStringLiteral("<ALL>"));
        // With all text selected, typing replaces it, so the whole limit is free again: four of
        // the six letters fit and the last two are dropped.
        field->selectAll();
        QTest::keyClicks(field, "abcdef");
        QCOMPARE(field->text(), QStringLiteral("abcd"));
        // A paste over the program's longer text is held to the limit as typing is.
        win::SetDlgItemText(dialog, 413, "<ALL>");
        QApplication::clipboard()->setText(QStringLiteral("WXYZV"));
        field->selectAll();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("WXYZ"));
    }

    void textsAreBoundedByTheirBuffers() {
        ShownDialog shown(kOptionsDialogName);
        const HWND dialog = shown.handle();
        QVERIFY(win::SetDlgItemText(dialog, kFileName, "abcdef"));
        // The buffer is filled with x so that the end mark has to be written by the call. Four
        // bytes hold three letters and the end mark, and the result counts the letters alone.
        char buffer[4] = {'x', 'x', 'x', 'x'};
        QCOMPARE(win::GetDlgItemText(dialog, kFileName, buffer, sizeof buffer), 3);
        QCOMPARE(QByteArray(buffer), QByteArray("abc"));
        QCOMPARE(win::GetDlgItemText(dialog, 9999, buffer, sizeof buffer), 0);
        // A control that does not exist still empties the buffer, so a caller never reads the text
        // of an earlier call.
        QCOMPARE(buffer[0], '\0');
        QVERIFY(!win::SetDlgItemText(dialog, 9999, "x"));
        // Bytes of the suite's code page show as its letters and survive the trip through a
        // widget, the five it leaves unassigned included.
        QVERIFY(win::SetDlgItemText(dialog, kFileName, "\x8aimek \x8c\x92\x93\x94\x80"));
        // Bytes 0x80 to 0x9f are control codes in Latin-1, so a conversion through fromLatin1
        // would fail this comparison even though plain letters pass.
        QCOMPARE(dynamic_cast<QLineEdit*>(shown.control(kFileName))->text(),
                 QString::fromUtf8("Šimek Œ’“”€"));
        QByteArray every;
        // The loop starts at 1 because a zero byte would end the string. The 255 remaining values
        // and the end mark exactly fill the 256 bytes of the buffer below.
        for (int byte = 1; byte < 256; ++byte) {
            every += static_cast<char>(byte);
        }
        QVERIFY(win::SetDlgItemText(dialog, kFileName, every.constData()));
        char text[256] = {};
        win::GetDlgItemText(dialog, kFileName, text, sizeof text);
        QCOMPARE(QByteArray(text), every);
    }

    void numbersAreReadAsTheDialogsRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isSigned");
        QTest::addColumn<bool>("translated");
        QTest::addColumn<unsigned>("value");
        QTest::newRow("plain") << "12" << false << true << 12u;
        QTest::newRow("blanks around") << "  7 " << false << true << 7u;
        QTest::newRow("all") << "<ALL>" << false << false << 0u;
        // The whole text must be a number: digits followed by letters are refused and do not count
        // as 12.
        QTest::newRow("trailing letters") << "12ab" << false << false << 0u;
        QTest::newRow("empty") << "" << false << false << 0u;
        QTest::newRow("minus unsigned") << "-3" << false << false << 0u;
        // The result is unsigned in both modes, so a signed -3 comes back wrapped to 4294967293,
        // and the caller has to cast it back.
        QTest::newRow("minus signed") << "-3" << true << true << static_cast<unsigned>(-3);
        QTest::newRow("too large") << "4294967296" << false << false << 0u;
        QTest::newRow("largest") << "4294967295" << false << true << 4294967295u;
    }
    void numbersAreReadAsTheDialogsRead() {
        QFETCH(QString, text);
        QFETCH(bool, isSigned);
        QFETCH(bool, translated);
        QFETCH(unsigned, value);
        auto dialog = Build(kOptionsDialogName);
        const HWND handle = WindowFromWidget(dialog.get());
        win::SetDlgItemText(handle, kFromBillingType, text.toLatin1().constData());
        // The flag starts as the opposite of what is expected, so the call must write it on
        // success and on failure alike.
        bool ok = !translated;
        QCOMPARE(win::GetDlgItemInt(handle, kFromBillingType, &ok, isSigned), value);
        QCOMPARE(ok, translated);
    }

    void sortedListBoxKeepsItsLinesInOrder() {
        ShownDialog shown(kFindDefinitionDialogName);
        const HWND list = win::GetDlgItem(shown.handle(), kDefinitionList);
        // The lines are added out of order on purpose. One-digit numbers begin with a blank, which
        // sorts before any digit, so " 2" comes before "10" although the comparison is by text.
        for (const char* line : {"10: Ten", " 2: b", " 0: <ALL>", " 1: A", " 2: A"}) {
            QVERIFY(win::ListBox_AddString(list, line) >= 0);
        }
        QCOMPARE(win::ListBox_GetCount(list), 5);
        std::vector<QByteArray> lines;
        for (int i = 0; i < 5; ++i) {
            char text[60] = {};
            win::ListBox_GetText(list, i, text, sizeof text);
            lines.emplace_back(text);
        }
        // Letter case is ignored: " 2: A" goes before " 2: b".
        QCOMPARE(lines,
                 (std::vector<QByteArray>{" 0: <ALL>", " 1: A", " 2: A", " 2: b", "10: Ten"}));
        // Focus alone selects nothing; the user's selection is reported.
        QVERIFY(QTest::qWaitForWindowActive(shown.dialog.get()));
        shown.control(kDefinitionList)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(kDefinitionList));
        QCOMPARE(win::ListBox_GetCurSel(list), win::LB_ERR);
        shown.commands.clear();
        QCOMPARE(win::ListBox_SetCurSel(list, 4), 4);
        // A selection made by the program sends no command, so a handler that sets the selection
        // does not call itself.
        QVERIFY(shown.commands.empty());
        QCOMPARE(win::ListBox_GetCurSel(list), 4);
        auto* widget = dynamic_cast<QListWidget*>(shown.control(kDefinitionList));
        const QPoint second = widget->visualItemRect(widget->item(1)).center();
        // A double-click is a click followed by the double-click event.
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(win::ListBox_GetCurSel(list), 1);
        // The selection's code 1 may stand anywhere among the commands, but the double-click's
        // code 2 must be the last. By then the clicked line is already the selected one.
        QVERIFY(std::find(shown.commands.begin(), shown.commands.end(),
                          Command{kDefinitionList, 1}) != shown.commands.end());
        QCOMPARE(shown.commands.back(), (Command{kDefinitionList, 2}));
    }

    void listBoxShowsWholeLines() {
        auto dialog = Build(kFindDefinitionDialogName);
        auto* list = dynamic_cast<QListWidget*>(Control(dialog.get(), kDefinitionList));
        list->addItem(QStringLiteral(" 0: <ALL>"));
        // The line added above is needed because sizeHintForRow has nothing to measure in an empty
        // list.
        const int line = list->sizeHintForRow(0);
        const int lines = list->height() - 2 * list->frameWidth();
        QVERIFY(line > 0);
        QCOMPARE(lines % line, 0);
        // Shrunk from the template's height by less than one line.
        const int template_ = DialogUnitsToPixels(QRect(0, 0, 1, 68), dialog->baseUnits()).height();
        // With a vertical base unit of 13, for example, 68 dialog units are 110.5 pixels and round
        // to 111. The list may be that high or lower by less than a line, so no further whole line
        // would have fitted.
        QVERIFY(list->height() <= template_ && list->height() > template_ - line);
    }

    void downAndHomeReachTheFirstLine_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Down") << int{Qt::Key_Down};
        QTest::newRow("Home") << int{Qt::Key_Home};
    }
    void downAndHomeReachTheFirstLine() {
        QFETCH(int, key);
        ShownDialog shown(kFindDefinitionDialogName);
        const HWND list = win::GetDlgItem(shown.handle(), kDefinitionList);
        for (const char* line : {" 0: <ALL>", " 1: A", " 2: B"}) {
            win::ListBox_AddString(list, line);
        }
        QVERIFY(QTest::qWaitForWindowActive(shown.dialog.get()));
        shown.control(kDefinitionList)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(kDefinitionList));
        QCOMPARE(win::ListBox_GetCurSel(list), win::LB_ERR);
        QTest::keyClick(shown.control(kDefinitionList), static_cast<Qt::Key>(key));
        QCOMPARE(win::ListBox_GetCurSel(list), 0);
        // With a line selected the keys move as usual.
        QTest::keyClick(shown.control(kDefinitionList), Qt::Key_Down);
        QCOMPARE(win::ListBox_GetCurSel(list), 1);
    }

    void listViewReportsHeaderClicksAndDoubleClicks() {
        ShownDialog shown(kSelectResourceDialogName);
        auto* view = dynamic_cast<QTreeWidget*>(shown.control(kResourceList));
        view->setHeaderLabels({"ID", "Name", "Status"});
        for (const char* id : {"<ALL>", "DR1", "DR2"}) {
            // The tree widget takes ownership of its items, so they are not deleted here.
            view->addTopLevelItem(new QTreeWidgetItem(QStringList{id, "x", "y"}));
        }
        QVERIFY(QTest::qWaitForWindowExposed(shown.dialog.get()));
        QHeaderView* header = view->header();
        // The click goes to the middle of section 1, because near a section's edge the header
        // would take it as the start of a resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                                 header->height() / 2));
        QCOMPARE(shown.notes.size(), std::size_t{1});
        QCOMPARE(shown.notes[0].code, -108);
        QCOMPARE(shown.notes[0].column, 1);
        QCOMPARE(shown.notes[0].number, kResourceList);

        shown.notes.clear();
        const QPoint row = view->visualItemRect(view->topLevelItem(2)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row);
        // The click and the double-click together give exactly two notes: -3 with the row's index,
        // counted from 0, and then -114.
        QCOMPARE(shown.notes.size(), std::size_t{2});
        QCOMPARE(shown.notes[0].code, -3);
        QCOMPARE(shown.notes[0].item, 2);
        QCOMPARE(shown.notes[1].code, -114);
    }

    void manualCheckBoxOnlyReportsItsClick() {
        ShownDialog shown(kSelectResourceDialogName);
        QVERIFY(QTest::qWaitForWindowExposed(shown.dialog.get()));
        auto* box = dynamic_cast<QCheckBox*>(shown.control(kListInactiveBox));
        shown.commands.clear();
        QTest::mouseClick(box, Qt::LeftButton);
        // The click is reported but leaves the box as it was; the tick appears when the program
        // sets it with CheckDlgButton. A handler that forgets this call leaves the box unchanged.
        QVERIFY(!box->isChecked());
        QCOMPARE(shown.commands, (std::vector<Command>{{kListInactiveBox, 0}}));
        QVERIFY(win::CheckDlgButton(shown.handle(), kListInactiveBox, win::BST_CHECKED));
        QVERIFY(box->isChecked());
    }
};

// Supplies main with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(DialogBuilderTest)
#include "dialog_builder_test.moc"

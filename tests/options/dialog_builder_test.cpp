// Tests of the dialog templates and their builder on real widgets: dialog units, Tab order,
// radio groups, controls found by number, the keyboard's commands and list notifications.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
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

#include "corvane/qt_window.h"
#include "resources/dialog_builder.h"
#include "resources/dialog_edit.h"
#include "resources/dialog_items.h"
#include "resources/dialog_template.h"

namespace {

using Command = std::pair<int, int>;

// Gives null for a name without a template. ShownDialog uses the result at once, so it must be
// given a name that exists.
std::unique_ptr<TemplateDialog> Build(const char* name) {
    const DialogTemplate* dialogTemplate = FindDialogTemplate(name);
    if (dialogTemplate == nullptr) {
        return nullptr;
    }
    return BuildDialog(*dialogTemplate, nullptr);
}

// Shows the dialog, makes it the active window and records its commands.
struct ShownDialog {
    // The handlers are set before the dialog is shown, so commands caused by showing and by the
    // first focus are recorded too; tests that compare the list exactly clear it first. Both
    // handlers capture this, so the object must stay where it was built. Activation comes later
    // through the event loop, which is why tests that depend on focus wait for it.
    explicit ShownDialog(const char* name) : dialog(Build(name)) {
        dialog->setCommandHandler(
            [this](int number, int code) { commands.emplace_back(number, code); });
        dialog->setNotifyHandler(
            [this](const ControlNotification& notification) { notes.push_back(notification); });
        dialog->show();
        dialog->activateWindow();
    }
    HWND handle() const { return corvane::WindowFromWidget(dialog.get()); }
    QWidget* control(int number) const { return Control(dialog.get(), number); }

    std::unique_ptr<TemplateDialog> dialog;
    // Pairs of control number and notification code, in the order sent; {1020, 512} is code 512
    // from control 1020.
    std::vector<Command> commands;
    std::vector<ControlNotification> notes;
};

// Horizontal units are quarters of the base width and vertical ones eighths of the base height, so
// per is 4 or 8. With a base width of 6, 208 units make 312 pixels; with a base height of 13, 282
// units make 458.25, rounded to 458.
int Scaled(int dialogUnits, int base, int per) {
    return qRound(static_cast<double>(dialogUnits) * base / per);
}

}  // namespace

// Builds the real templates but attaches no dialog procedure, so what the tests see comes from the
// builder, its widgets and the win:: calls. Each test makes its own dialog, and nothing carries
// over from one to the next.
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
        QVERIFY(FindDialogTemplate("IDD_NONE") == nullptr);
    }

    void dialogAndControlsArePlacedInDialogUnits() {
        auto dialog = Build(kOptionsDialogName);
        const QFontMetrics metrics(dialog->font());
        // The base width is the average over the 52 upper- and lower-case letters, rounded to
        // whole pixels: an advance of 331 gives 6.37 and so 6. It is measured with the dialog's
        // own font, so the test holds for whatever font the platform puts in place of the
        // template's face.
        const int baseX = qRound(metrics.horizontalAdvance(QStringLiteral(
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                                 52.0);
        const int baseY = metrics.height();
        QCOMPARE(dialog->baseUnits().x, baseX);
        QCOMPARE(dialog->baseUnits().y, baseY);
        QCOMPARE(dialog->font().pointSize(), 8);
        QCOMPARE(dialog->size(), QSize(Scaled(208, baseX, 4), Scaled(282, baseY, 8)));

        struct Placed {
            int number, x, y, width, height;
        };
        // Position and size are each scaled and rounded on their own, not taken from scaled edges.
        // With a base height of 13, y 38 becomes 62 and height 12 becomes 20, so the bottom lies
        // at 82, although scaling the edge 50 directly would give 81.
        for (const Placed& p : {Placed{1020, 44, 40, 44, 13}, Placed{413, 145, 38, 32, 12},
                                Placed{1001, 37, 153, 124, 11}, Placed{1, 167, 230, 33, 16},
                                Placed{1004, 145, 108, 32, 12}, Placed{113, 131, 55, 12, 10}}) {
            const QWidget* control = Control(dialog.get(), p.number);
            QVERIFY2(control != nullptr, qPrintable(QString::number(p.number)));
            QCOMPARE(control->geometry(),
                     QRect(Scaled(p.x, baseX, 4), Scaled(p.y, baseY, 8), Scaled(p.width, baseX, 4),
                           Scaled(p.height, baseY, 8)));
        }
    }

    void controlsAreFoundByNumberAsTheirKind() {
        auto options = Build(kOptionsDialogName);
        QVERIFY(dynamic_cast<QLineEdit*>(Control(options.get(), 1020)) != nullptr);
        QVERIFY(dynamic_cast<QRadioButton*>(Control(options.get(), 1011)) != nullptr);
        QVERIFY(dynamic_cast<QCheckBox*>(Control(options.get(), 1001)) != nullptr);
        QVERIFY(dynamic_cast<QPushButton*>(Control(options.get(), 464)) != nullptr);
        auto* sunken = dynamic_cast<QLabel*>(Control(options.get(), 1003));
        QVERIFY(sunken != nullptr);
        QCOMPARE(sunken->frameShadow(), QFrame::Sunken);
        auto* rightLabel = dynamic_cast<QLabel*>(Control(options.get(), 113));
        QVERIFY(rightLabel != nullptr);
        QVERIFY(rightLabel->alignment() & Qt::AlignRight);
        // ControlNumber is the inverse of Control. A number that is not in the dialog gives null,
        // and the dialog itself has number 0.
        QCOMPARE(ControlNumber(Control(options.get(), 1040)), 1040);
        QVERIFY(Control(options.get(), 9999) == nullptr);
        QCOMPARE(ControlNumber(options.get()), 0);

        auto findDef = Build(kFindDefinitionDialogName);
        QVERIFY(dynamic_cast<QListWidget*>(Control(findDef.get(), 903)) != nullptr);
        // Only the button numbered 1 is the default one here; keyboardAndCloseSendCommands relies
        // on the same number for Enter.
        QVERIFY(dynamic_cast<QPushButton*>(Control(findDef.get(), 1))->isDefault());
        QVERIFY(!dynamic_cast<QPushButton*>(Control(findDef.get(), 2))->isDefault());

        auto selectRsc = Build(kSelectResourceDialogName);
        auto* view = dynamic_cast<QTreeWidget*>(Control(selectRsc.get(), 928));
        QVERIFY(view != nullptr);
        QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!view->isHeaderHidden());
        QCOMPARE(selectRsc->windowTitle(), QStringLiteral("Select Resource"));
    }

    void tabVisitsTheTabStopsInResourceOrder() {
        ShownDialog shown(kOptionsDialogName);
        QVERIFY(QTest::qWaitForWindowActive(shown.dialog.get()));
        // The starting point is set by hand, so the result does not depend on which control gets
        // the focus on opening.
        shown.control(1020)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(1020));
        std::vector<int> visited{1020};
        // Thirteen steps from the first stop must end on it again, which proves that the chain is
        // closed and leaves nothing out. Each key goes to the control that has the focus at that
        // moment.
        for (int i = 0; i < 13; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(ControlNumber(QApplication::focusWidget()));
        }
        // The order is that of the template, not of the numbers: 1 and 2 come before 1000. None of
        // the radio buttons appears, as they are reached with the arrow keys inside their group.
        const std::vector<int> expected{1020, 1021, 413, 414,  464, 514, 1001,
                                        1040, 1,    2,   1000, 491, 492, 1020};
        QCOMPARE(visited, expected);
    }

    void radioButtonsFormTheTemplatesGroups() {
        ShownDialog shown(kOptionsDialogName);
        const HWND dialog = shown.handle();
        // One button is checked in each of two groups, 1010 and 1011 on one side, 1002 and 1030 to
        // 1033 on the other. A click may then clear only the neighbour in its own group.
        win::CheckDlgButton(dialog, 1011, win::BST_CHECKED);
        win::CheckDlgButton(dialog, 1002, win::BST_CHECKED);
        QTest::mouseClick(shown.control(1010), Qt::LeftButton);
        QCOMPARE(win::IsDlgButtonChecked(dialog, 1010), win::BST_CHECKED);
        QCOMPARE(win::IsDlgButtonChecked(dialog, 1011), win::BST_UNCHECKED);
        QCOMPARE(win::IsDlgButtonChecked(dialog, 1002), win::BST_CHECKED);

        QTest::mouseClick(shown.control(1030), Qt::LeftButton);
        QCOMPARE(win::IsDlgButtonChecked(dialog, 1030), win::BST_CHECKED);
        QCOMPARE(win::IsDlgButtonChecked(dialog, 1002), win::BST_UNCHECKED);
        QCOMPARE(win::IsDlgButtonChecked(dialog, 1010), win::BST_CHECKED);

        const QButtonGroup* kinds = dynamic_cast<QRadioButton*>(shown.control(1002))->group();
        QVERIFY(kinds != nullptr);
        // The five are 1002 and 1030 to 1033. Qt would otherwise treat all radio buttons with the
        // same parent as one exclusive set, so separate button groups are needed to keep the two
        // choices apart.
        QCOMPARE(kinds->buttons().size(), 5);
        QVERIFY(dynamic_cast<QRadioButton*>(shown.control(1010))->group() != kinds);

        // The program may clear every button of a group, as the options dialog's opening does.
        win::CheckDlgButton(dialog, 1030, win::BST_UNCHECKED);
        // An exclusive QButtonGroup does not let its checked button be unchecked directly, so
        // CheckDlgButton has to do more than pass the state on. The loop makes sure that no other
        // button was checked in its place.
        for (int number : {1002, 1030, 1031, 1032, 1033}) {
            QCOMPARE(win::IsDlgButtonChecked(dialog, number), win::BST_UNCHECKED);
        }
        // The range leaves out 1002, though it belongs to the same group. Checking must also work
        // again right after the group was left with nothing selected.
        QVERIFY(win::CheckRadioButton(dialog, 1030, 1033, 1032));
        QCOMPARE(win::IsDlgButtonChecked(dialog, 1032), win::BST_CHECKED);
    }

    void arrowKeysMoveWithinTheTemplateGroup() {
        ShownDialog shown(kOptionsDialogName);
        QVERIFY(QTest::qWaitForWindowActive(shown.dialog.get()));
        const HWND dialog = shown.handle();
        win::CheckDlgButton(dialog, 1002, win::BST_CHECKED);
        shown.control(1002)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(1002));
        // Showing the dialog and setting the focus may have recorded commands, and the comparison
        // below is exact.
        shown.commands.clear();
        // The insurance box inside the record-kind group is reached, and a radio button
        // reached by an arrow is selected.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), shown.control(1001));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), shown.control(1033));
        QCOMPARE(win::IsDlgButtonChecked(dialog, 1033), win::BST_CHECKED);
        // Arriving at the check box sent nothing, while the radio button reached by the arrow was
        // selected and reported like a click.
        QCOMPARE(shown.commands, (std::vector<Command>{{1033, 0}}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), shown.control(1001));
        // Up from the group's first control wraps to its last; a disabled control is passed.
        shown.control(1001)->setEnabled(false);
        // The key is sent straight to 1033, because the control that had the focus has just been
        // disabled. Up passes over 1001 and lands on 1002.
        QTest::keyClick(shown.control(1033), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), shown.control(1002));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), shown.control(1030));
        QCOMPARE(win::IsDlgButtonChecked(dialog, 1030), win::BST_CHECKED);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), shown.control(1002));
        // The date kinds are a group of their own.
        shown.control(1010)->setFocus(Qt::TabFocusReason);
        // Down from 1010 goes to 1011 and does not run on into the record kinds, so the arrows
        // keep to the same borders as the checking does.
        QTest::keyClick(shown.control(1010), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), shown.control(1011));
    }

    void keyboardAndCloseSendCommands() {
        ShownDialog shown(kOptionsDialogName);
        QVERIFY(QTest::qWaitForWindowActive(shown.dialog.get()));
        shown.control(1040)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(1040));
        shown.commands.clear();

        // Enter in an edit field sends the number of the default button, 1. Escape and closing the
        // window both send 2.
        QTest::keyClick(shown.control(1040), Qt::Key_Return);
        QTest::keyClick(shown.control(1040), Qt::Key_Escape);
        shown.dialog->close();
        QCOMPARE(shown.commands, (std::vector<Command>{{1, 0}, {2, 0}, {2, 0}}));
        // Neither key nor close hides the dialog by itself. They only send commands, and ending
        // the dialog is up to the handler, which merely records here.
        QVERIFY(shown.dialog->isVisible());

        shown.control(464)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(464));
        shown.commands.clear();
        // With a push button focused, Enter sends that button's number instead of the default
        // button's.
        QTest::keyClick(shown.control(464), Qt::Key_Return);
        QCOMPARE(shown.commands, (std::vector<Command>{{464, 0}}));

        shown.dialog->endDialog(7);
        QVERIFY(!shown.dialog->isVisible());
        shown.commands.clear();
        // Once endDialog has run, commands no longer reach the handler, so a late one cannot act
        // on a dialog that has ended.
        shown.dialog->sendCommand(1, 0);
        QVERIFY(shown.commands.empty());
    }

    void editFieldsReportFocusChanges() {
        ShownDialog shown(kOptionsDialogName);
        QVERIFY(QTest::qWaitForWindowActive(shown.dialog.get()));
        shown.control(1020)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(1020));
        shown.commands.clear();
        QTest::keyClick(shown.control(1020), Qt::Key_Tab);
        // The field being left reports 512 before the next one reports 256. Code that rewrites a
        // field on leaving it thus runs before the new field announces itself.
        QCOMPARE(shown.commands, (std::vector<Command>{{1020, 512}, {1021, 256}}));
    }

    void typingLimitLeavesProgramTextWhole() {
        ShownDialog shown(kOptionsDialogName);
        const HWND dialog = shown.handle();
        auto* field = dynamic_cast<DialogEdit*>(shown.control(413));
        win::SetDlgItemText(dialog, 413, "<ALL>");
        // QLineEdit's own maximum length would cut the text already there, turning "<ALL>" into
        // "<ALL". The limit must hold for the user's input only.
        win::Edit_LimitText(corvane::WindowFromWidget(field), 4);
        QCOMPARE(field->text(), QStringLiteral("<ALL>"));
        field->setCursorPosition(5);
        // The text is already longer than the limit of 4, so a further character is refused and
        // nothing is cut off.
        QTest::keyClicks(field, "x");
        QCOMPARE(field->text(), QStringLiteral("<ALL>"));
        field->selectAll();
        // The selected text is replaced, so its length does not count against the limit: four of
        // the six keys get in and the last two are refused.
        QTest::keyClicks(field, "abcdef");
        QCOMPARE(field->text(), QStringLiteral("abcd"));
        // A paste over the program's longer text is held to the limit as typing is.
        win::SetDlgItemText(dialog, 413, "<ALL>");
        // Five characters against a limit of 4, so the last one has to be lost in the paste.
        QApplication::clipboard()->setText(QStringLiteral("WXYZV"));
        field->selectAll();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("WXYZ"));
    }

    void textsAreBoundedByTheirBuffers() {
        ShownDialog shown(kOptionsDialogName);
        const HWND dialog = shown.handle();
        QVERIFY(win::SetDlgItemText(dialog, 1040, "abcdef"));
        // Filled with 'x' so that a missing terminator would show. Four bytes hold three
        // characters and the NUL, and the returned count leaves out the NUL.
        char buffer[4] = {'x', 'x', 'x', 'x'};
        QCOMPARE(win::GetDlgItemText(dialog, 1040, buffer, sizeof buffer), 3);
        QCOMPARE(QByteArray(buffer), QByteArray("abc"));
        QCOMPARE(win::GetDlgItemText(dialog, 9999, buffer, sizeof buffer), 0);
        // For an unknown control the buffer is emptied too, so the caller does not go on with the
        // "abc" left from the read before.
        QCOMPARE(buffer[0], '\0');
        QVERIFY(!win::SetDlgItemText(dialog, 9999, "x"));
        // Bytes of the suite's code page show as its letters and survive the trip through a
        // widget, the five it leaves unassigned included.
        QVERIFY(win::SetDlgItemText(dialog, 1040, "\x8aimek \x8c\x92\x93\x94\x80"));
        QCOMPARE(dynamic_cast<QLineEdit*>(shown.control(1040))->text(),
                 QString::fromUtf8("Šimek Œ’“”€"));
        QByteArray every;
        // Byte 0 is left out because it would end the string. The other 255 and the terminator
        // exactly fill the 256 bytes of the buffer below.
        for (int byte = 1; byte < 256; ++byte) {
            every += static_cast<char>(byte);
        }
        QVERIFY(win::SetDlgItemText(dialog, 1040, every.constData()));
        char text[256] = {};
        win::GetDlgItemText(dialog, 1040, text, sizeof text);
        QCOMPARE(QByteArray(text), every);
    }

    // Only a whole number with optional blanks around it is accepted; anything else gives 0 and a
    // false flag. The flag is needed because 0 may also be a real value. The largest unsigned
    // value is 4294967295, and one more is refused instead of wrapping to 0.
    void numbersAreReadAsTheDialogsRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isSigned");
        QTest::addColumn<bool>("translated");
        QTest::addColumn<unsigned>("value");
        QTest::newRow("plain") << "12" << false << true << 12u;
        QTest::newRow("blanks around") << "  7 " << false << true << 7u;
        QTest::newRow("all") << "<ALL>" << false << false << 0u;
        QTest::newRow("trailing letters") << "12ab" << false << false << 0u;
        QTest::newRow("empty") << "" << false << false << 0u;
        QTest::newRow("minus unsigned") << "-3" << false << false << 0u;
        // The result type is unsigned, so a signed -3 comes back as 4294967293, and the caller has
        // to cast it.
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
        const HWND handle = corvane::WindowFromWidget(dialog.get());
        win::SetDlgItemText(handle, 1003, text.toLatin1().constData());
        // Starts as the opposite of what is expected, so the check fails if the call leaves the
        // flag untouched.
        bool ok = !translated;
        QCOMPARE(win::GetDlgItemInt(handle, 1003, &ok, isSigned), value);
        QCOMPARE(ok, translated);
    }

    void sortedListBoxKeepsItsLinesInOrder() {
        ShownDialog shown(kFindDefinitionDialogName);
        const HWND list = win::GetDlgItem(shown.handle(), 903);
        // The lines are added out of order on purpose. Numbers are padded to two places, so plain
        // text order is also number order: the blank in " 2" sorts before the '1' of "10".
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
        shown.control(903)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(903));
        QCOMPARE(win::ListBox_GetCurSel(list), win::LB_ERR);
        shown.commands.clear();
        QCOMPARE(win::ListBox_SetCurSel(list, 4), 4);
        // A selection made by the program is not reported; a handler that sets the selection
        // itself therefore does not trigger itself.
        QVERIFY(shown.commands.empty());
        QCOMPARE(win::ListBox_GetCurSel(list), 4);
        auto* widget = dynamic_cast<QListWidget*>(shown.control(903));
        const QPoint second = widget->visualItemRect(widget->item(1)).center();
        // A double-click is a click followed by the double-click event.
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(win::ListBox_GetCurSel(list), 1);
        // Code 1 reports the changed selection and code 2 the double-click. Only the double-click
        // is pinned to the end, so a handler can rely on the selection being up to date when it
        // arrives.
        QVERIFY(std::find(shown.commands.begin(), shown.commands.end(), Command{903, 1}) !=
                shown.commands.end());
        QCOMPARE(shown.commands.back(), (Command{903, 2}));
    }

    void listBoxShowsWholeLines() {
        auto dialog = Build(kFindDefinitionDialogName);
        auto* list = dynamic_cast<QListWidget*>(Control(dialog.get(), 903));
        // One line is needed because sizeHintForRow gives -1 for a row that does not exist.
        list->addItem(QStringLiteral(" 0: <ALL>"));
        const int line = list->sizeHintForRow(0);
        // The frame takes its width at top and bottom, and what is left must be a whole number of
        // lines. With a base height of 13 the template's 68 units make 111 pixels; a frame of 1
        // and lines of 16 leave room for 6 lines, so the list becomes 98 high.
        const int lines = list->height() - 2 * list->frameWidth();
        QVERIFY(line > 0);
        QCOMPARE(lines % line, 0);
        // Shrunk from the template's height by less than one line.
        const int template_ = Scaled(68, dialog->baseUnits().y, 8);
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
        const HWND list = win::GetDlgItem(shown.handle(), 903);
        for (const char* line : {" 0: <ALL>", " 1: A", " 2: B"}) {
            win::ListBox_AddString(list, line);
        }
        QVERIFY(QTest::qWaitForWindowActive(shown.dialog.get()));
        shown.control(903)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), shown.control(903));
        QCOMPARE(win::ListBox_GetCurSel(list), win::LB_ERR);
        QTest::keyClick(shown.control(903), static_cast<Qt::Key>(key));
        QCOMPARE(win::ListBox_GetCurSel(list), 0);
        // With a line selected the keys move as usual.
        QTest::keyClick(shown.control(903), Qt::Key_Down);
        QCOMPARE(win::ListBox_GetCurSel(list), 1);
    }

    void listViewReportsHeaderClicksAndDoubleClicks() {
        ShownDialog shown(kSelectResourceDialogName);
        auto* view = dynamic_cast<QTreeWidget*>(shown.control(928));
        view->setHeaderLabels({"ID", "Name", "Status"});
        for (const char* id : {"<ALL>", "DR1", "DR2"}) {
            // The view takes ownership of the items, so they are not deleted here.
            view->addTopLevelItem(new QTreeWidgetItem(QStringList{id, "x", "y"}));
        }
        QVERIFY(QTest::qWaitForWindowExposed(shown.dialog.get()));
        QHeaderView* header = view->header();
        // The click must hit the middle of the second header section, so its left edge in the
        // viewport is taken and half its width added.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                                 header->height() / 2));
        QCOMPARE(shown.notes.size(), std::size_t{1});
        // A header click arrives as code -108 with the column counted from 0, and no row is
        // involved.
        QCOMPARE(shown.notes[0].code, -108);
        QCOMPARE(shown.notes[0].column, 1);
        QCOMPARE(shown.notes[0].number, 928);

        shown.notes.clear();
        const QPoint row = view->visualItemRect(view->topLevelItem(2)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row);
        // The plain click adds nothing; both notifications come from the double-click. The first,
        // -3, carries the row index, and -114 follows it.
        QCOMPARE(shown.notes.size(), std::size_t{2});
        QCOMPARE(shown.notes[0].code, -3);
        QCOMPARE(shown.notes[0].item, 2);
        QCOMPARE(shown.notes[1].code, -114);
    }

    void manualCheckBoxOnlyReportsItsClick() {
        ShownDialog shown(kSelectResourceDialogName);
        QVERIFY(QTest::qWaitForWindowExposed(shown.dialog.get()));
        auto* box = dynamic_cast<QCheckBox*>(shown.control(929));
        shown.commands.clear();
        QTest::mouseClick(box, Qt::LeftButton);
        // The box does not toggle itself: the click is only reported, and the mark changes when
        // the program calls CheckDlgButton. A handler that forgets that call leaves the box as it
        // was.
        QVERIFY(!box->isChecked());
        QCOMPARE(shown.commands, (std::vector<Command>{{929, 0}}));
        QVERIFY(win::CheckDlgButton(shown.handle(), 929, win::BST_CHECKED));
        QVERIFY(box->isChecked());
    }
};

QTEST_MAIN(DialogBuilderTest)
#include "dialog_builder_test.moc"

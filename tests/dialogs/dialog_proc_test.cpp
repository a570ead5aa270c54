// Tests of running template dialogs with dialog procedures: the initialisation, the modal
// loop and its result, ending during the initialisation, and posted commands.
#include <QApplication>
#include <QTest>
#include <vector>

#include "dialogs/dialog_items.h"
#include "dialogs/dialog_proc.h"
#include "qt_window.h"
#include "resources/dialog_template.h"
#include "resources/find_def_controls.h"
#include "resources/options_controls.h"
#include "tests/support/modal_answer.h"

using namespace options_controls;
using namespace find_def_controls;

namespace {

// One message as RecordingProc saw it. For WM_INITDIALOG, number is the id of the control handed
// over in wParam and code is 0; for WM_COMMAND they are the low and high words of wParam.
struct Call {
    unsigned message;
    int number;
    int code;
};

// Shared at file level because the dialog procedure is a plain function and can't capture a test's
// locals. init() resets all four variables before each test.
std::vector<Call> g_calls;
// Nonzero leaves the initial focus to the dialog; 0 keeps the focus that the procedure set itself.
win::INT_PTR g_initAnswer = 1;
bool g_endInInit = false;
int g_focusInInit = 0;

// Records the two messages the tests look at and answers 0 to the rest. The globals steer what it
// does during initialisation, so a test sets them before it creates the dialog.
win::INT_PTR RecordingProc(HWND dialog, unsigned message, win::WPARAM wParam, win::LPARAM) {
    if (message == win::WM_INITDIALOG) {
        g_calls.push_back({message, win::GetDlgCtrlID(reinterpret_cast<HWND>(wParam)), 0});
        if (g_focusInInit != 0) {
            win::SetFocus(win::GetDlgItem(dialog, g_focusInInit));
        }
        if (g_endInInit) {
            win::EndDialog(dialog, 9);
        }
        return g_initAnswer;
    }
    if (message == win::WM_COMMAND) {
        g_calls.push_back({message, win::LOWORD(wParam), win::HIWORD(wParam)});
        if (win::LOWORD(wParam) == win::IDCANCEL) {
            // 42 differs from the 9 used during initialisation, so a result shows which path ended
            // the dialog.
            win::EndDialog(dialog, 42);
        }
        return 1;
    }
    return 0;
}

// Presses key on the modal dialog as soon as it is up.
void PressOnModalDialog(Qt::Key key) {
    // Must be called before DialogBoxParam, which doesn't return until the dialog has ended.
    daybrook::testing::AnswerNextModal([key](QWidget* modal) { QTest::keyClick(modal, key); });
}

}  // namespace

class DialogProcTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        g_calls.clear();
        g_initAnswer = 1;
        g_endInInit = false;
        g_focusInInit = 0;
    }

    void modalDialogReturnsTheResultOfEndDialog() {
        PressOnModalDialog(Qt::Key_Escape);
        const win::INT_PTR result =
            win::DialogBoxParam(nullptr, kFindDefinitionDialogName, nullptr, RecordingProc, 0);
        QCOMPARE(result, win::INT_PTR{42});
        QVERIFY(!g_calls.empty());
        QCOMPARE(g_calls.front().message, win::WM_INITDIALOG);
        // The first Tab stop comes with the message.
        QCOMPARE(g_calls.front().number, kDefinitionList);
        QCOMPARE(g_calls.back().message, win::WM_COMMAND);
        QCOMPARE(g_calls.back().number, win::IDCANCEL);
    }

    void endingDuringInitialisationNeverShowsTheDialog() {
        g_endInInit = true;
        const win::INT_PTR result =
            win::DialogBoxParam(nullptr, kFindDefinitionDialogName, nullptr, RecordingProc, 0);
        QCOMPARE(result, win::INT_PTR{9});
        // Only WM_INITDIALOG was recorded, so no command reached the procedure after it ended the
        // dialog.
        QCOMPARE(g_calls.size(), std::size_t{1});
    }

    void unknownTemplateOrNoProcedureFails() {
        QCOMPARE(win::DialogBoxParam(nullptr, "IDD_NONE", nullptr, RecordingProc, 0),
                 win::INT_PTR{-1});
        QCOMPARE(win::DialogBoxParam(nullptr, kOptionsDialogName, nullptr, nullptr, 0),
                 win::INT_PTR{-1});
        // A failed creation gives a null handle, where the modal call gives -1.
        QVERIFY(win::CreateDialogParam(nullptr, "IDD_NONE", nullptr, RecordingProc, 0) == nullptr);
    }

    void initialFocusFollowsTheProceduresAnswer() {
        const HWND dialog =
            win::CreateDialogParam(nullptr, kOptionsDialogName, nullptr, RecordingProc, 0);
        QVERIFY(dialog != nullptr);
        QWidget* widget = WidgetFromWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(widget));
        // Focus arrives through the event loop, so the comparison is retried until it holds or
        // times out.
        QTRY_COMPARE(win::GetFocus(), win::GetDlgItem(dialog, kFromDate));
        win::DestroyWindow(dialog);

        g_initAnswer = 0;
        g_focusInInit = kFileName;
        const HWND own =
            win::CreateDialogParam(nullptr, kOptionsDialogName, nullptr, RecordingProc, 0);
        QVERIFY(QTest::qWaitForWindowActive(WidgetFromWindow(own)));
        QTRY_COMPARE(win::GetFocus(), win::GetDlgItem(own, kFileName));
        win::DestroyWindow(own);
    }

    void postedCommandArrivesAfterTheCurrentMessage() {
        const HWND dialog =
            win::CreateDialogParam(nullptr, kFindDefinitionDialogName, nullptr, RecordingProc, 0);
        QVERIFY(QTest::qWaitForWindowActive(WidgetFromWindow(dialog)));
        // Drops the recorded WM_INITDIALOG, so that the size of 1 below counts the posted command
        // alone.
        g_calls.clear();
        QVERIFY(win::PostMessage(dialog, win::WM_COMMAND, win::MAKEWPARAM(1, 0), 0));
        // The event loop hasn't run since the post; a command delivered directly would already be
        // recorded here.
        QVERIFY(g_calls.empty());
        QTRY_COMPARE(g_calls.size(), std::size_t{1});
        QCOMPARE(g_calls[0].message, win::WM_COMMAND);
        QCOMPARE(g_calls[0].number, 1);
        QVERIFY(!win::PostMessage(dialog, win::WM_NOTIFY, 0, 0));

        // Ending this modeless dialog keeps its handle usable: the result can still be read, and
        // DestroyWindow is still called at the end.
        QVERIFY(win::EndDialog(dialog, 3));
        QVERIFY(win::IsDialogEnded(dialog));
        QCOMPARE(win::DialogResult(dialog), win::INT_PTR{3});
        g_calls.clear();
        // The post is accepted although the dialog has ended, but the command never reaches the
        // procedure.
        QVERIFY(win::PostMessage(dialog, win::WM_COMMAND, win::MAKEWPARAM(1, 0), 0));
        // Lets pending events run first; without this the list would be empty even if the command
        // were still on its way.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(g_calls.empty());
        win::DestroyWindow(dialog);
    }
};

QTEST_MAIN(DialogProcTest)
#include "dialog_proc_test.moc"

// Tests of the Qt presenter with real widgets: message boxes with their buttons, icons and
// owners, the suite's numbered messages and prompts through it, and the sign-on dialog
// checked against a real users file.
#include <sys/stat.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "corvane/qt_presenter.h"
#include "corvane/signon_dialog.h"
#include "corvane/users.h"
#include "qt_window.h"
#include "tests/support/modal_answer.h"
#include "tests/support/recording_presenter.h"

using daybrook::testing::AnswerNextModal;

namespace {

// What one message box showed, copied out by AnswerBox while the box is still open. A test
// declares it first, arms AnswerBox, makes the call that blocks on the box, and compares the
// fields once that call has returned. The parent is kept only to be compared by address.
struct SeenBox {
    QWidget* parent = nullptr;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers the next box with button (or Esc when button is NoButton), noting what it showed.
void AnswerBox(SeenBox* seen, QMessageBox::StandardButton button) {
    // Only arms the answer and returns, so this has to come before the call that opens the box.
    // The lambda keeps the pointer, not a copy: the SeenBox must live until the box is answered.
    AnswerNextModal([seen, button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A failed check returns from the lambda alone, so nothing below runs on a null box.
        QVERIFY(box != nullptr);
        // All fields are read before the answer is given, since the key or click ends the box.
        seen->parent = box->parentWidget();
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        if (button == QMessageBox::NoButton) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            // A box has a button object only for the buttons it shows, so button must be one that
            // the style under test brings up.
            box->button(button)->click();
        }
    });
}

// Fills in the sign-on dialog and presses OK, or Cancel when name is nullptr.
void AnswerSignOn(const char* name, const char* password, QLineEdit::EchoMode* echo = nullptr,
                  QWidget** parent = nullptr) {
    // The capture copies the pointers, not the text behind them. Name and password must stay alive
    // until the dialog is answered, which is after this function has returned.
    AnswerNextModal([=](QWidget* modal) {
        auto* dialog = qobject_cast<corvane::SignOnDialog*>(modal);
        QVERIFY(dialog != nullptr);
        auto* passwordField = dialog->findChild<QLineEdit*>(corvane::SignOnDialog::kPasswordField);
        // Echo mode and parent are noted ahead of the Cancel branch, so a cancelled sign-on
        // reports them too.
        if (echo != nullptr) {
            *echo = passwordField->echoMode();
        }
        if (parent != nullptr) {
            *parent = dialog->parentWidget();
        }
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        // Only a null name cancels. An empty one would type nothing and still press OK.
        if (name == nullptr) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        QTest::keyClicks(dialog->findChild<QLineEdit*>(corvane::SignOnDialog::kUserNameField),
                         name);
        QTest::keyClicks(passwordField, password);
        buttons->button(QDialogButtonBox::Ok)->click();
    });
}

}  // namespace

// Each test arms its answers first, then makes the blocking call, then compares. Armed the other
// way round, the call would wait on a modal widget that nobody answers.
class QtPresenterTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs this before each test function and again before each data row.
    void init() { corvane::SetPresenter(&presenter_); }
    // Runs after failed tests as well, so the pointer to presenter_ does not stay installed
    // between tests.
    void cleanup() { corvane::SetPresenter(nullptr); }

    // One row is one box: the style number given to ShowBox, the button to press (NoButton means
    // Esc), then the buttons, icon and answer expected. Enum values travel as int and are cast
    // back where they are used.
    void boxesShowTheStyleAndAnswerTheButton_data() {
        QTest::addColumn<unsigned>("style");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("answer");
        const int okCancel = QMessageBox::Ok | QMessageBox::Cancel;
        const int retryCancel = QMessageBox::Retry | QMessageBox::Cancel;
        QTest::newRow("ok") << 0u << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                            << int(QMessageBox::NoIcon) << int(QLM_IDOK);
        // With a single button QMessageBox treats Esc as that button, so the expected answer is OK
        // although there is no Cancel.
        QTest::newRow("ok, Esc") << 0u << int(QMessageBox::NoButton) << int(QMessageBox::Ok)
                                 << int(QMessageBox::NoIcon) << int(QLM_IDOK);
        // The style is a sum of parts: 0x31 is 0x1, which alone gives OK and Cancel without an
        // icon (see the Esc row below), plus 0x30 for the warning icon.
        QTest::newRow("ok/cancel warning, OK") << 0x31u << int(QMessageBox::Ok) << okCancel
                                               << int(QMessageBox::Warning) << int(QLM_IDOK);
        QTest::newRow("ok/cancel warning, Cancel")
            << 0x31u << int(QMessageBox::Cancel) << okCancel << int(QMessageBox::Warning)
            << int(QLM_IDCANCEL);
        QTest::newRow("ok/cancel, Esc") << 0x1u << int(QMessageBox::NoButton) << okCancel
                                        << int(QMessageBox::NoIcon) << int(QLM_IDCANCEL);
        // 0x15 is 0x5, the Retry and Cancel pair of the next row, plus 0x10 for the stop icon.
        QTest::newRow("retry/cancel stop, Retry") << 0x15u << int(QMessageBox::Retry) << retryCancel
                                                  << int(QMessageBox::Critical) << int(QLM_IDRETRY);
        QTest::newRow("retry/cancel, Cancel") << 0x5u << int(QMessageBox::Cancel) << retryCancel
                                              << int(QMessageBox::NoIcon) << int(QLM_IDCANCEL);
        // 0x1040 is 0x40 for the information icon plus 0x1000 for system modal. The latter must
        // change neither the buttons nor the answer.
        QTest::newRow("information, system modal")
            << 0x1040u << int(QMessageBox::Ok) << int(QMessageBox::Ok)
            << int(QMessageBox::Information) << int(QLM_IDOK);
    }
    void boxesShowTheStyleAndAnswerTheButton() {
        QFETCH(unsigned, style);
        QFETCH(int, press);
        QFETCH(int, buttons);
        QFETCH(int, icon);
        QFETCH(int, answer);
        QWidget owner;
        owner.show();
        SeenBox seen;
        AnswerBox(&seen, static_cast<QMessageBox::StandardButton>(press));
        // ShowBox returns only after the armed answer has ended the box, so seen is filled in by
        // the time the comparisons below read it.
        QCOMPARE(corvane::ShowBox(WindowFromWidget(&owner), "Report Complete!",
                                  "Procedure Log Report", style),
                 answer);
        QCOMPARE(seen.parent, &owner);
        QCOMPARE(seen.title, QString("Procedure Log Report"));
        QCOMPARE(seen.text, QString("Report Complete!"));
        QCOMPARE(int(seen.buttons), buttons);
        QCOMPARE(int(seen.icon), icon);
    }

    void aBoxWithoutOwnerHasNoParent() {
        SeenBox seen;
        AnswerBox(&seen, QMessageBox::Ok);
        // A null owner is a valid argument: the box still opens and answers, just without a parent
        // widget.
        QCOMPARE(corvane::ShowBox(nullptr, "text", "caption", 0), int(QLM_IDOK));
        QCOMPARE(seen.parent, nullptr);
    }

    // Drives three different suite calls through the installed presenter. The one SeenBox serves
    // them all because each answer overwrites every field.
    void suiteMessagesComeThroughTheBoxes() {
        QWidget owner;
        SeenBox seen;
        AnswerBox(&seen, QMessageBox::Ok);
        QLM_MessageByNumber(WindowFromWidget(&owner), QLM_KIND_ERROR, QLM_MSG_SIGNON_REFUSED, 0, 0,
                            0);
        QCOMPARE(seen.parent, &owner);
        // Only asks for some text and title, so the wording of the numbered message can change
        // without breaking this test.
        QVERIFY(!seen.text.isEmpty());
        QVERIFY(!seen.title.isEmpty());

        // An armed answer serves one box only, so each call needs its own. Retry must come back as
        // QLM_LOCK_READ_AGAIN, Cancel as QLM_IDCANCEL.
        AnswerBox(&seen, QMessageBox::Retry);
        QCOMPARE(QLM_LockRetry(WindowFromWidget(&owner), 52), int16_t{QLM_LOCK_READ_AGAIN});
        AnswerBox(&seen, QMessageBox::Cancel);
        QCOMPARE(QLM_LockRetry(WindowFromWidget(&owner), 52), int16_t{QLM_IDCANCEL});

        daybrook::testing::TempSuiteHome home;
        // Points the data path at a folder this test never creates; the message must then name
        // that very path.
        home.WriteProfile("[GENERAL]\nDataPath=" + home.path() + "/nowhere\n");
        AnswerBox(&seen, QMessageBox::Ok);
        QLM_DBFindErr(nullptr);
        QVERIFY2(seen.text.contains(QString::fromStdString(home.path() + "/nowhere")),
                 qPrintable(seen.text));
    }

    void activeWindowIsTheModalInFront() {
        QWidget owner;
        HWND seen = nullptr;
        // ActiveWindow is asked from inside the box's own event loop, the only time the box is in
        // front.
        AnswerNextModal([this, &seen](QWidget* modal) {
            seen = presenter_.ActiveWindow();
            QCOMPARE(seen, WindowFromWidget(modal));
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
        });
        corvane::ShowBox(WindowFromWidget(&owner), "text", "caption", 0);
        // Shows that the callback really ran, since seen starts out null.
        QVERIFY(seen != nullptr);
    }

    void signOnChecksTheUsersFileForTheRight_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("answer");
        QTest::newRow("right and password") << "alice"
                                            << "s3cret pass" << int(QLM_SIGNON_GRANTED);
        // The password tried is the beginning of the right one, so a comparison that stopped early
        // would let it pass.
        QTest::newRow("wrong password") << "alice"
                                        << "s3cret" << int(QLM_SIGNON_REFUSED);
        QTest::newRow("no such user") << "mallory"
                                      << "s3cret pass" << int(QLM_SIGNON_REFUSED);
        // Bob's password is correct here; the refusal comes from his rights, 5 and 170, which lack
        // the one asked for.
        QTest::newRow("lacks the right") << "bob"
                                         << "bob's pass" << int(QLM_SIGNON_REFUSED);
        // A null QString, unlike an empty one, tells the test to press Cancel.
        QTest::newRow("cancelled") << QString() << QString() << int(QLM_SIGNON_CLOSED);
    }
    void signOnChecksTheUsersFileForTheRight() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, answer);
        daybrook::testing::TempSuiteHome home;
        corvane::AddUser("alice", {QLM_RIGHT_UTILITIES}, "s3cret pass");
        corvane::AddUser("bob", {5, 170}, "bob's pass");
        // Empties the signed-on name so that the last check cannot see a user left by an earlier
        // row.
        corvane::NoteSignedOn("");

        QWidget owner;
        // Starts as Normal so that the check for Password fails if the field was never looked at.
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        QWidget* parent = nullptr;
        // Named locals, because AnswerSignOn keeps bare pointers into these bytes until the dialog
        // is answered.
        const QByteArray nameText = name.toUtf8();
        const QByteArray passwordText = password.toUtf8();
        AnswerSignOn(name.isNull() ? nullptr : nameText.constData(), passwordText.constData(),
                     &echo, &parent);
        QCOMPARE(QLM_SignOn(WindowFromWidget(&owner), QLM_RIGHT_UTILITIES, 1), int16_t(answer));
        QCOMPARE(echo, QLineEdit::Password);
        QCOMPARE(parent, &owner);
        // A null and an empty QString compare equal, so any row but the granted one expects no
        // signed-on user.
        QCOMPARE(QString::fromStdString(corvane::SignedOnUser()),
                 answer == QLM_SIGNON_GRANTED ? name : QString());
    }

    void signOnWithoutAUsersFileSaysWhyAndGivesUp() {
        daybrook::testing::TempSuiteHome home;
        // Both answers are armed ahead: this one for the dialog, the next for the box that follows
        // it within the same QLM_SignOn call.
        AnswerSignOn("alice", "s3cret pass");
        SeenBox seen;
        QWidget owner;
        AnswerBox(&seen, QMessageBox::Ok);  // the reason box, once the sign-on dialog has gone
        // The result is closed, not refused: the start-up loop asks again after a refusal, but
        // ends when the sign-on is closed.
        QCOMPARE(QLM_SignOn(WindowFromWidget(&owner), QLM_RIGHT_UTILITIES, 1),
                 int16_t{QLM_SIGNON_CLOSED});
        QVERIFY2(seen.text.contains("daybrook-db users"), qPrintable(seen.text));
    }

    void signOnWithADamagedEntrySaysSoAndAsksAgain() {
        daybrook::testing::TempSuiteHome home;
        // Written by hand, as the entry needs a password hash that cannot be read.
        home.WriteFile("users", "alice:171:$argon2id$damaged\n");
        chmod((home.path() + "/users").c_str(), 0600);
        AnswerSignOn("alice", "s3cret pass");
        SeenBox seen;
        QWidget owner;
        AnswerBox(&seen, QMessageBox::Ok);
        // Unlike a missing users file, a damaged entry counts as a refusal, so the caller may ask
        // again.
        QCOMPARE(QLM_SignOn(WindowFromWidget(&owner), QLM_RIGHT_UTILITIES, 1),
                 int16_t{QLM_SIGNON_REFUSED});
        QVERIFY2(seen.text.contains("damaged"), qPrintable(seen.text));
    }

    void aFailedSignOnKeepsTheDialogUpDuringItsWait() {
        daybrook::testing::TempSuiteHome home;
        // Long enough that the look below comes during the wait on any machine.
        home.WriteProfile("[SIGNON]\nFailDelayMs=3000\nFailDelayMaxMs=3000\n");
        corvane::AddUser("alice", {QLM_RIGHT_UTILITIES}, "s3cret pass");
        AnswerSignOn("alice", "wrong");
        // Looks at the screen until it shows the dialog checking, then notes what it shows.
        bool seenChecking = false;
        bool inputClosed = false;
        QTimer look;
        // QLM_SignOn blocks this function, so the look has to come from a timer. It ticks only if
        // the wait keeps the event loop running, which the test thereby checks too.
        connect(&look, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<corvane::SignOnDialog*>(widget);
                auto* line = dialog != nullptr
                                 ? dialog->findChild<QLabel*>(corvane::SignOnDialog::kCheckingLine)
                                 : nullptr;
                // The line must be visible itself; merely finding it in the dialog would not show
                // that checking is under way.
                if (line != nullptr && dialog->isVisible() && line->isVisible()) {
                    seenChecking = true;
                    inputClosed = !dialog->findChild<QDialogButtonBox*>()->isEnabled();
                    // Stops at the first sighting, so a later state of the dialog cannot overwrite
                    // what was noted.
                    look.stop();
                }
            }
        });
        // A tick every 20 ms gives about 150 looks within the 3000 ms wait.
        look.start(20);
        QWidget owner;
        QCOMPARE(QLM_SignOn(WindowFromWidget(&owner), QLM_RIGHT_UTILITIES, 1),
                 int16_t{QLM_SIGNON_REFUSED});
        QVERIFY(seenChecking);
        QVERIFY(inputClosed);
    }

  private:
    // Installed by address in init, so it is a member that outlives each single test.
    corvane::QtPresenter presenter_;
};

QTEST_MAIN(QtPresenterTest)
#include "qt_presenter_test.moc"

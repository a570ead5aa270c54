// The Qt presenter: routes the utility library's boxes and sign-on to real widgets.
#include "corvane/qt_presenter.h"

#include <QApplication>
#include <QEventLoop>
#include <functional>
#include <thread>

#include "corvane/signon_dialog.h"
#include "corvane/users.h"
#include "desktop.h"
#include "qt_window.h"

namespace corvane {
namespace {

// Runs check on a thread of its own while the dialog stays up, saying that it checks, and
// the window system repaints: a failure's wait (up to 30 s) never leaves the screen empty.
// Input waits until the check is done.
CheckResult CheckWhileShowing(SignOnDialog& dialog, const std::function<CheckResult()>& check) {
    dialog.ShowChecking();
    QEventLoop loop;
    CheckResult result = CheckResult::Unavailable;
    std::thread worker([&] {
        result = check();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    dialog.hide();  // what follows (a box, the next sign-on) is the modal in front
    return result;
}

}  // namespace

int QtPresenter::Show(HWND owner, const Message& message) {
    return ShowQtMessageBox(WidgetFromWindow(owner), message.text, message.caption, message.style);
}

int QtPresenter::SignOn(HWND owner, int right) {
    SignOnDialog dialog(WidgetFromWindow(owner));
    if (dialog.exec() != QDialog::Accepted) {
        return QLM_SIGNON_CLOSED;
    }
    const std::string name = dialog.userName();
    std::string password = dialog.password();
    std::string why;
    const CheckResult result =
        CheckWhileShowing(dialog, [&] { return CheckUser(name, password, right, &why); });
    password.assign(password.size(), '\0');

    switch (result) {
        case CheckResult::Granted:
            NoteSignedOn(name);
            return QLM_SIGNON_GRANTED;
        case CheckResult::WrongNameOrPassword:
        case CheckResult::NoRight:
            return QLM_SIGNON_REFUSED;
        case CheckResult::DamagedEntry:
            // Other users may still sign on: ask again after saying what is wrong.
            ShowQtMessageBox(WidgetFromWindow(owner),
                             "The users file's entry of this user is damaged. Set the password "
                             "again with \"daybrook-db users add\".",
                             "Sign On", QLM_MB_OK | QLM_MB_ICONHAND);
            return QLM_SIGNON_REFUSED;
        case CheckResult::Unavailable:
            break;
    }
    // Asking again cannot help while the users file cannot be used.
    ShowQtMessageBox(
        WidgetFromWindow(owner),
        "Signing on is not possible: " + why + "\nUsers are managed with \"daybrook-db users\".",
        "Sign On", QLM_MB_OK | QLM_MB_ICONHAND);
    return QLM_SIGNON_CLOSED;
}

HWND QtPresenter::ActiveWindow() {
    QWidget* modal = QApplication::activeModalWidget();
    // The modal dialog comes first because it blocks the other windows: a box owned by one of
    // those could open behind it.
    return WindowFromWidget(modal != nullptr ? modal : QApplication::activeWindow());
}

}  // namespace corvane

extern "C" void QLM_UseDesktopWindows(int16_t on) {
    // SetPresenter keeps the pointer without owning the object, so the presenter is static: it is
    // built on the first call and outlives each switch between it and the console presenter.
    static corvane::QtPresenter desktop;
    corvane::SetPresenter(on != 0 ? &desktop : nullptr);
}

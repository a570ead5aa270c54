// The utility library's presenter for the desktop program: numbered messages, the program's
// own boxes and prompts as modal message boxes, and sign-on as a modal dialog.
#pragma once

#include <string>

#include "corvane/presenter.h"

class QWidget;

namespace corvane {

class QtPresenter final : public Presenter {
  public:
    // Shows a QMessageBox owned by owner's widget (none for 0), with the buttons and icon of
    // message.style; returns QLM_IDOK, QLM_IDCANCEL or QLM_IDRETRY (Esc: the box's way out).
    int Show(HWND owner, const Message& message) override;
    // One sign-on attempt in a modal dialog over owner: QLM_SIGNON_GRANTED when the name and
    // password are those of a user with right (the user is noted as signed on),
    // QLM_SIGNON_REFUSED for a wrong name or password or a missing right, QLM_SIGNON_CLOSED
    // when the person cancels or closes the dialog, or when the users file cannot be used
    // (the person is told why first).
    int SignOn(HWND owner, int right) override;
    // The modal dialog in front, else the active window; 0 when there is neither.
    HWND ActiveWindow() override;
};

// The Win32-style answer of a message box: shows a QMessageBox over owner with text and
// caption, buttons and icon from style (QLM_MB_*), and returns QLM_IDOK, QLM_IDCANCEL or
// QLM_IDRETRY. Blocks in the box's own event loop until it is answered.
int ShowQtMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                     unsigned style);

}  // namespace corvane

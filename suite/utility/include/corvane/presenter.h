// The one seam through which the utility library shows anything to a person: message
// boxes, numbered messages, the busy-record prompt, the database-not-found message and
// the sign-on dialog. The Qt presenter shows real dialogs, the console presenter writes
// to stderr and answers no/cancel, tests install a recording presenter.
#pragma once

#include <string>

#include "qlm32.h"

namespace corvane {

// Where a box comes from, so that tests can tell them apart.
enum class MessageSource {
    Box,          // a plain message box of the program (its own text and caption)
    Numbered,     // QLM_MessageByNumber
    LockRetry,    // QLM_LockRetry: value1 = table number; Retry answers QLM_IDRETRY
    LockMessage,  // QLM_LockMessage: value1 = engine error, value2 = engine file number
    DbFind        // QLM_DBFindErr: the text names the data folder
};

struct Message {
    MessageSource source = MessageSource::Box;
    int number = 0;   // the message number, 0 for the program's own boxes
    int kind = 0;     // QLM_KIND_RANGE or QLM_KIND_ERROR for numbered messages
    long value1 = 0;  // the two numbers substituted into a numbered text
    long value2 = 0;
    unsigned style = 0;  // QLM_MB_* buttons and icon
    std::string caption;
    std::string text;
};

class Presenter {
  public:
    virtual ~Presenter() = default;
    // Shows the box modally over owner (0 = no owner) and returns the button pressed
    // (QLM_IDOK, QLM_IDCANCEL, QLM_IDRETRY).
    virtual int Show(HWND owner, const Message& message) = 0;
    // Asks for a user name and password until a user with the right signs on or the
    // person gives up: QLM_SIGNON_GRANTED, QLM_SIGNON_REFUSED or QLM_SIGNON_CLOSED.
    virtual int SignOn(HWND owner, int right) = 0;
    // The window that owns boxes whose caller names "the active window"; 0 = none.
    virtual HWND ActiveWindow() = 0;
};

// The presenter in use; the console presenter until another is installed.
Presenter& CurrentPresenter();
// Installs a presenter (not owned; it must outlive its use); nullptr restores the console one.
void SetPresenter(Presenter* presenter);

// The console presenter of the batch tools: writes each box's caption and text to stderr,
// answers QLM_IDCANCEL when the box offers Cancel or Retry and QLM_IDOK otherwise, and
// answers sign-on with QLM_SIGNON_CLOSED. Lives as long as the process.
Presenter& ConsolePresenter();

// Shows a plain box of the program through the current presenter; returns the button.
int ShowBox(HWND owner, const std::string& text, const std::string& caption, unsigned style);

}  // namespace corvane

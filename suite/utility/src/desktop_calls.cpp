// The desktop calls of the program (message box, active window) over the current presenter,
// so that a box of the program and a numbered message look and answer alike.
#include "corvane/presenter.h"
#include "desktop.h"

extern "C" {

int32_t MessageBox(HWND owner, const char* text, const char* caption, uint32_t style) {
    return corvane::ShowBox(owner, text != nullptr ? text : "", caption != nullptr ? caption : "",
                            style);
}

HWND GetActiveWindow(void) {
    return corvane::CurrentPresenter().ActiveWindow();
}

}  // extern "C"

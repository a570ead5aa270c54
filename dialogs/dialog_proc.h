// Dialog procedures over the template dialogs: a dialog is run from its resource name with
// a procedure that receives the initialisation, its controls' commands (control number in
// the low 16 bits of wParam, notification code in the high 16) and its list views'
// notifications, and ends the dialog with EndDialog.
#pragma once

#include <cstdint>

#include "qlm32.h"

namespace win {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using INT_PTR = std::intptr_t;

// A dialog procedure: returns non-zero when it handled the message. For WM_INITDIALOG,
// non-zero asks for the focus on the first Tab stop; 0 says the procedure set it itself.
using DLGPROC = INT_PTR (*)(HWND dialog, unsigned message, WPARAM wParam, LPARAM lParam);

// Messages a procedure receives. WM_INITDIALOG: wParam is the first Tab stop, lParam the
// caller's value. WM_COMMAND: wParam as above, lParam the control. WM_NOTIFY: wParam the
// control number, lParam a pointer to an NMLISTVIEW valid during the call.
inline constexpr unsigned WM_INITDIALOG = 0x0110;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_NOTIFY = 0x004E;
inline constexpr unsigned WM_VSCROLL = 0x0115;  // only for PostMessage to a list

// Commands of the dialogs' own buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Notification codes of WM_COMMAND.
inline constexpr int BN_CLICKED = 0;
inline constexpr int LBN_SELCHANGE = 1;
inline constexpr int LBN_DBLCLK = 2;
inline constexpr int EN_SETFOCUS = 0x0100;
inline constexpr int EN_KILLFOCUS = 0x0200;
inline constexpr int EN_CHANGE = 0x0300;

// Notification codes of WM_NOTIFY from list views.
inline constexpr int NM_DBLCLK = -3;
inline constexpr int LVN_COLUMNCLICK = -108;
inline constexpr int LVN_ITEMACTIVATE = -114;

// wParam of WM_VSCROLL: one line down.
inline constexpr WPARAM SB_LINEDOWN = 1;

struct NMHDR {
    HWND hwndFrom;  // the list view
    std::uintptr_t idFrom;
    int code;
};

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;     // the row, -1 for none
    int iSubItem;  // the column, -1 for none
};

inline constexpr std::uint16_t LOWORD(WPARAM value) {
    return static_cast<std::uint16_t>(value & 0xFFFF);
}
inline constexpr std::uint16_t HIWORD(WPARAM value) {
    return static_cast<std::uint16_t>((value >> 16) & 0xFFFF);
}
inline constexpr WPARAM MAKEWPARAM(int low, int high) {
    return (static_cast<WPARAM>(static_cast<std::uint16_t>(high)) << 16) |
           static_cast<std::uint16_t>(low);
}

// Runs the dialog of that resource name modally over owner (0 = none) with procedure proc,
// which first gets WM_INITDIALOG with initParam. Returns the value given to EndDialog, or
// -1 when there is no such template or no procedure. A procedure that ends the dialog
// during its initialisation returns at once and the dialog is never shown.
INT_PTR DialogBoxParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc,
                       LPARAM initParam);

// Makes the same dialog without a modal loop of its own: initialised and shown (unless the
// procedure ended it during the initialisation). Returns the dialog, or 0 as above. The
// caller destroys it with DestroyWindow; ended or not, it stays valid until then.
HWND CreateDialogParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc,
                       LPARAM initParam);

// Destroys a dialog of CreateDialogParam. Never from inside that dialog's own procedure.
void DestroyWindow(HWND dialog);

// Ends a template dialog with result: it hides, its modal loop returns the result, and its
// procedure gets no more messages. Returns false when dialog is no template dialog.
bool EndDialog(HWND dialog, INT_PTR result);

// Whether a template dialog has been ended, and with which result (0 while it runs).
bool IsDialogEnded(HWND dialog);
INT_PTR DialogResult(HWND dialog);

// Queues a message to be handled after the current one: WM_COMMAND to a template dialog's
// procedure, or WM_VSCROLL with SB_LINEDOWN to a list, which scrolls one line down.
// Returns false for any other window or message.
bool PostMessage(HWND window, unsigned message, WPARAM wParam, LPARAM lParam);

}  // namespace win

// The controls of a template dialog as the dialog procedures handle them: found by number,
// their texts as bounded byte texts, buttons, edit fields and list boxes. Every function
// takes window handles (WindowFromWidget) and fails quietly on a wrong one.
#pragma once

#include <cstdint>

#include "qlm32.h"

namespace win {

// Check states of buttons.
inline constexpr unsigned BST_UNCHECKED = 0;
inline constexpr unsigned BST_CHECKED = 1;

// Show states of ShowWindow.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// The list box answer for "no line".
inline constexpr int LB_ERR = -1;

// The control of dialog with that number, or 0. Valid while the dialog lives.
HWND GetDlgItem(HWND dialog, int number);
// The number of a control, or 0 for a window that is no control of a template dialog.
int GetDlgCtrlID(HWND control);

// Copies at most size - 1 bytes of the control's text into buffer and terminates it (size
// 0 copies nothing). Returns the bytes copied; 0 for no such control.
int GetDlgItemText(HWND dialog, int number, char* buffer, int size);
// Copies the first characters (at most that many) of the control's text into buffer as
// UTF-8, as file names are on this platform, keeping only whole characters within size - 1
// bytes, and terminates it. Returns the bytes copied; 0 for no such control.
int GetDlgItemTextUtf8(HWND dialog, int number, int characters, char* buffer, int size);
// Sets the control's text (nullptr = empty). Returns false for no such control.
bool SetDlgItemText(HWND dialog, int number, const char* text);

// The control's text as a decimal number: blanks before and after are skipped, a "-" is
// allowed when isSigned; anything else, or a value out of range, gives 0 and *translated
// false (translated may be nullptr).
unsigned GetDlgItemInt(HWND dialog, int number, bool* translated, bool isSigned);
// Sets the control's text to value in decimal (as signed when isSigned).
bool SetDlgItemInt(HWND dialog, int number, unsigned value, bool isSigned);

// The text of any window: a dialog's caption, a control's text. Same bounds as above.
int GetWindowText(HWND window, char* buffer, int size);
bool SetWindowText(HWND window, const char* text);

// Checks (BST_CHECKED) or clears (BST_UNCHECKED) a check box or radio button, even the
// only checked button of a radio group. Returns false for no such button.
bool CheckDlgButton(HWND dialog, int number, unsigned check);
// BST_CHECKED or BST_UNCHECKED; BST_UNCHECKED for no such button.
unsigned IsDlgButtonChecked(HWND dialog, int number);
// Checks the radio button check and clears the other buttons numbered first..last.
bool CheckRadioButton(HWND dialog, int first, int last, int check);

// Enables or disables a window; returns true when it was disabled before.
bool EnableWindow(HWND window, bool enable);
bool IsWindowEnabled(HWND window);
// Hides (SW_HIDE) or shows (SW_SHOW) a window; returns true when it was visible before.
bool ShowWindow(HWND window, int show);
// Moves the focus to window; returns the window that had it, or 0.
HWND SetFocus(HWND window);
// The window with the focus, or 0.
HWND GetFocus();

// Limits typing into an edit field to count characters (0 = no limit); text set by the
// program is not cut.
void Edit_LimitText(HWND edit, int count);
// Selects characters start..end-1 of an edit field; (0, -1) selects the whole text.
void Edit_SetSel(HWND edit, int start, int end);

// List boxes. AddString keeps a sorted list box sorted (by text, letter case ignored) and
// appends to any other; it returns the line's index or LB_ERR.
int ListBox_AddString(HWND list, const char* text);
void ListBox_ResetContent(HWND list);
int ListBox_GetCount(HWND list);
// The selected line, or LB_ERR when none is.
int ListBox_GetCurSel(HWND list);
// Selects line index (-1 clears the selection); returns LB_ERR when index is out of range.
int ListBox_SetCurSel(HWND list, int index);
// Copies at most size - 1 bytes of line index into buffer and terminates it. Returns the
// bytes copied, or LB_ERR when there is no such line.
int ListBox_GetText(HWND list, int index, char* buffer, int size);

// Switches redrawing of a window off (false) and on (true), for a list filled line by line.
void SetRedraw(HWND window, bool redraw);

}  // namespace win

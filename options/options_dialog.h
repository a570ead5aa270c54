// The report options dialog, IDD_TALLYRUNOPTIONS: date range and its kind, provider and
// billing-type ranges, record kind, insurance columns, output file name and auto-launch.
// An accepted OK replaces g_reportOptions with the options it checked; a refused OK and a
// cancel leave it as it was. Each opening starts from the defaults.
#pragma once

#include "dialogs/dialog_proc.h"
#include "qlm32.h"

// Runs the options dialog modally over parent (0 = none). Returns 1 when the user pressed
// OK and every check passed (g_reportOptions is then filled), 0 when cancelled (Cancel, Esc
// or Close), -1 when the dialog could not be made. instance is handed to the pickers.
int ShowOptionsDialog(HWND parent, HINSTANCE instance = nullptr);

// The dialog procedure: initialisation, the record-kind and insurance coupling, the date
// fields' focus loss, the ">>" buttons, OK and Cancel. Returns non-zero for the messages it
// handled (initialisation, OK, Cancel and the two date fields).
win::INT_PTR OptionsDialogProc(HWND dialog, unsigned message, win::WPARAM wParam,
                               win::LPARAM lParam);

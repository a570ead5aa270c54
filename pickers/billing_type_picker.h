// The billing-type picker: a modal list of the definitions of one type (billing types are
// type 1 of the definition table) under an "<ALL>" line, read through the database layer,
// whose session must be open. The options dialog calls it from its billing-type ">>" buttons.
#pragma once

#include <cstdint>

#include "qlm32.h"

struct TableDesc;

// Runs LB_DLG_FIND_DEF modally over owner and returns the chosen definition number (1..255),
// 0 for the "<ALL>" line, or -1 when nothing was chosen: Cancel, Esc, Close, OK without a
// selected line, no definition of the type, a read error (message 3027), the table could
// not be opened, or the dialog could not be made (message 3040).
std::int16_t SelectBillingType(HWND owner, HINSTANCE instance, const TableDesc& table,
                               std::uint8_t definitionType);

// The dialog procedure of LB_DLG_FIND_DEF: fills the list at initialisation (ending the
// dialog at once when nothing is listed), takes the selected line on OK or a double-click,
// and ends with 0 on Cancel. lParam of WM_INITDIALOG points to the TableDesc to read; the
// definition type is the one SelectBillingType was given.
std::intptr_t FindDefDlgProc(HWND dialog, unsigned message, std::uintptr_t wParam,
                             std::intptr_t lParam);

// Fills list box list of dialog with " 0: <ALL>" (when the picker wants the all line) and a
// "%2d: %-.50s" line per definition of definitionType. Returns the definition lines added,
// 0 after a read error (message 3027 over dialog with the layer's error), or -1 when the
// table could not be opened (the layer has told the user; the list is untouched). A record
// that changes while it is read (160) restarts the listing from a cleared list, at most 6
// starts in all; then it counts as a read error.
int FillDefinitionList(HWND dialog, HWND list, std::uint8_t definitionType, const TableDesc& table);

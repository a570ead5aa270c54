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

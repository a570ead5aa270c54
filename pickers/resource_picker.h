// The provider picker: a modal, sortable list of providers (or staff members, or
// operatories) made by the resource list control, with an optional "<ALL>" row on top. The
// options dialog calls it from its provider ">>" buttons.
#pragma once

#include <cstdint>

#include "qlm32.h"

// Kinds of picker: what is listed and with which class filter.
enum ResourcePickerKind : int {
    kPickProviders = 1,
    kPickStaff = 2,
    kPickOperatories = 3,
    kPickPrimaryProviders = 10,
    kPickSecondaryProviders = 11
};

// The packed value of the "<ALL>" row: the characters "<ALL", first in the lowest byte.
inline constexpr std::int32_t kAllResourcesValue = 0x4C4C413C;

// Runs LB_DLG_SELECT_RSC modally over owner. currentId (read only, may be empty, not null)
// names in its first four characters the row to preselect; with offerAll 0 and an empty
// currentId the profile's GENERAL/def_prov is preselected. Returns the first four
// characters of the chosen row's ID packed first-in-lowest-byte (zero bytes after a shorter
// ID; kAllResourcesValue for the all row), or 0 when nothing was chosen (Cancel, Esc, Close,
// OK without a selected row, or the dialog could not be made). Every row's data is freed
// before the dialog goes.
std::int32_t SelectResource(HWND owner, HINSTANCE instance, int kind, const char* currentId,
                            int offerAll);

// The dialog procedure of LB_DLG_SELECT_RSC: fills, sorts and preselects the list at
// initialisation, sorts by a clicked column (a second click reverses), takes a double-
// clicked row as OK, and frees the rows' data on every way out.
std::intptr_t SelectRscDlgProc(HWND dialog, unsigned message, std::uintptr_t wParam,
                               std::intptr_t lParam);

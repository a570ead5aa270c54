// The date entry fields of the options dialog: a field's text is rewritten as the standard
// date text when the field loses the focus, and read, checked and turned into a DateNum on
// OK, through the date texts' rules.
#pragma once

#include <cstdint>

#include "options/date_text.h"
#include "qlm32.h"

// Rewrites control of dialog window as on a loss of focus, then reads it. Returns 1 with
// *date set when the field gave a usable value (0 for an empty or one-blank field that is
// not required), else 0 after message 9046 (required and empty) or 9047 (anything
// unreadable or no real day) with the focus on the field and its whole text selected.
int16_t ReadDateField(HWND window, int control, DateNum* date, uint8_t required);

// For a command of a date field (control number in the low 16 bits of commandWord,
// notification in the high 16; extra unused): on a loss of focus (512) rewrites the field in
// the standard date text when it converts. Returns 1 when it rewrote the field, else 0.
int16_t DateFieldKillFocus(HWND window, uintptr_t commandWord, intptr_t extra);

// Shows message messageNumber (kind 6) over window, puts the focus on control, selects its
// whole text, sets *date to 0 and returns 0.
int16_t ShowDateFieldError(HWND window, int control, DateNum* date, int16_t messageNumber);

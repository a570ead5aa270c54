// The date entry fields of the options dialog: a field's text is rewritten as the standard
// date text when the field loses the focus (two-digit years get their century from a
// window that slides with today's date), and read, checked and turned into a DateNum on OK.
#pragma once

#include <cstdint>

#include "qlm32.h"

// The fields hold up to this many characters that matter; every read takes that many.
inline constexpr int kDateFieldChars = 10;
// Work buffers for date text: the characters, the terminating zero and one spare.
inline constexpr int kDateTextSize = 12;

// Rewrites control of dialog window as on a loss of focus, then reads it. Returns 1 with
// *date set when the field gave a usable value (0 for an empty or one-blank field that is
// not required), else 0 after message 9046 (required and empty) or 9047 (anything
// unreadable or no real day) with the focus on the field and its whole text selected.
int16_t ReadDateField(HWND window, int control, DateNum* date, uint8_t required);

// For a command of a date field (control number in the low 16 bits of commandWord,
// notification in the high 16; extra unused): on a loss of focus (512) rewrites the field in
// the standard date text when it converts. Returns 1 when it rewrote the field, else 0.
int16_t DateFieldKillFocus(HWND window, uintptr_t commandWord, intptr_t extra);

// Writes the standard date text of a typed text into standard (kDateTextSize bytes).
// Blanks around the text are ignored; a two-digit year gets its century from the window.
// Returns 1 when written, else 0 (standard is then unspecified).
int16_t NormalizeDateText(const char* text, char* standard);

// The DateNum of a date text as the library reads it, or 0 (empty, unreadable, no real day).
DateNum TextToDate(const char* text);

// The DateNum of a two-digit-year text read by the library's short-year reader, with the
// years up to 16 in the 2000s and the others in the 1900s; 0 when unreadable or empty.
DateNum ShortYearTextToDate(const char* text);

// Shows message messageNumber (kind 6) over window, puts the focus on control, selects its
// whole text, sets *date to 0 and returns 0.
int16_t ShowDateFieldError(HWND window, int control, DateNum* date, int16_t messageNumber);

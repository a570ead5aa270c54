// The date texts of the options, apart from any field: the standard rewrite of a typed date
// (two-digit years get their century from a window that slides with today's date) and the
// reading and checking of a date text into a DateNum, with the numbered message of a refusal.
// The options dialog's date fields and the batch tool's dates both read through these.
#pragma once

#include <cstdint>

#include "qlm32.h"

// A date field holds up to this many characters that matter; every read takes that many.
inline constexpr int kDateFieldChars = 10;
// Work buffers for date text: the characters, the terminating zero and one spare.
inline constexpr int kDateTextSize = 12;

// Writes the standard date text of a typed text into standard (kDateTextSize bytes).
// Blanks around the text are ignored; a two-digit year gets its century from the window.
// Returns 1 when written, else 0 (standard is then unspecified).
int16_t NormalizeDateText(const char* text, char* standard);

// The DateNum of a date text as the library reads it, or 0 (empty, unreadable, no real day).
DateNum TextToDate(const char* text);

// The DateNum of a two-digit-year text read by the library's short-year reader, with the
// years up to 16 in the 2000s and the others in the 1900s; 0 when unreadable or empty.
DateNum ShortYearTextToDate(const char* text);

// What a date text gives: a date (0 for an empty or one-blank text that is not required),
// or the numbered message (kind 6) that refuses it.
struct DateReading {
    int16_t message = 0;  // 0, QLM_MSG_DATE_REQUIRED or QLM_MSG_DATE_INVALID
    DateNum date = 0;
    bool accepted() const { return message == 0; }
};

// Checks a date field's text as it stands after its rewrite: empty is 9046 when required,
// a blank or an unconverted two-digit-year text or no real day is 9047.
DateReading CheckDateText(const char* text, bool required);

// Reads a typed date as the options dialog does on OK: its first kDateFieldChars characters,
// rewritten in the standard text where they convert, then checked.
DateReading ReadDateText(const char* typed, bool required);

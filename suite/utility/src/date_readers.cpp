// The library's date readers: typed dates in month/day/year order, with separators or as
// 6 or 8 digits, checked for a real day and written back in a standard form.
#include <cstddef>
#include <cstring>

#include "corvane/clock.h"
#include "day_numbers.h"
#include "qlm32.h"

namespace {

using corvane::detail::IsRealDay;
using corvane::detail::WriteDateText;

struct TypedDate {
    int month = 0;
    int day = 0;
    int year = 0;
    int yearDigits = 0;  // 2 or 4
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int Number(const char* digits, std::size_t count) {
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = value * 10 + (digits[i] - '0');
    }
    return value;
}

// Reads "MMDDYY", "MMDDYYYY" or "M/D/YY", "MM-DD-YYYY", "M.D.YYYY" and the like (one
// separator kind per text, one or two digits of month and day, two or four of the year),
// blanks around it allowed. Only the shape is checked here.
bool ReadTypedDate(const char* input, TypedDate* date) {
    if (input == nullptr) {
        return false;
    }
    const char* begin = input;
    while (*begin == ' ') {
        ++begin;
    }
    std::size_t length = std::strlen(begin);
    while (length > 0 && begin[length - 1] == ' ') {
        --length;
    }
    std::size_t digits = 0;
    while (digits < length && IsDigit(begin[digits])) {
        ++digits;
    }
    if (digits == length && (length == 6 || length == 8)) {
        date->month = Number(begin, 2);
        date->day = Number(begin + 2, 2);
        date->yearDigits = static_cast<int>(length - 4);
        date->year = Number(begin + 4, length - 4);
        return true;
    }
    int parts[3] = {0, 0, 0};
    std::size_t partDigits[3] = {0, 0, 0};
    char separator = '\0';
    std::size_t part = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = begin[i];
        if (IsDigit(c)) {
            if (++partDigits[part] > 4) {
                return false;
            }
            parts[part] = parts[part] * 10 + (c - '0');
            continue;
        }
        if ((c != '/' && c != '-' && c != '.') || (separator != '\0' && c != separator) ||
            part == 2) {
            return false;
        }
        separator = c;
        ++part;
    }
    if (part != 2 || partDigits[0] < 1 || partDigits[0] > 2 || partDigits[1] < 1 ||
        partDigits[1] > 2 || (partDigits[2] != 2 && partDigits[2] != 4)) {
        return false;
    }
    date->month = parts[0];
    date->day = parts[1];
    date->year = parts[2];
    date->yearDigits = static_cast<int>(partDigits[2]);
    return true;
}

void StoreParts(int day, int month, int year, int16_t* dayOut, int16_t* monthOut,
                int16_t* yearOut) {
    if (dayOut != nullptr) {
        *dayOut = static_cast<int16_t>(day);
    }
    if (monthOut != nullptr) {
        *monthOut = static_cast<int16_t>(month);
    }
    if (yearOut != nullptr) {
        *yearOut = static_cast<int16_t>(year);
    }
}

int16_t Refuse(char* text) {
    if (text != nullptr) {
        text[0] = '\0';
    }
    return 0;
}

// The century of a two-digit year typed today: below (today's year + 20) mod 100 it is in
// the 2000s, else in the 1900s, the same window as the program's date fields.
int WithSlidingCentury(int twoDigitYear) {
    int16_t year = 0;
    QLM_DateOut(corvane::Today(), &year, nullptr, nullptr);
    const int pivot = (year % 100 + 20) % 100;
    return twoDigitYear < pivot ? 2000 + twoDigitYear : 1900 + twoDigitYear;
}

}  // namespace

extern "C" {

int16_t QLM_fmtDateString2000(char* text, const char* input, int16_t, int16_t* day, int16_t* month,
                              int16_t* year) {
    TypedDate typed;
    if (!ReadTypedDate(input, &typed)) {
        return Refuse(text);
    }
    const int fullYear = typed.yearDigits == 2 ? WithSlidingCentury(typed.year) : typed.year;
    if (!IsRealDay(fullYear, typed.month, typed.day)) {
        return Refuse(text);
    }
    if (text != nullptr) {
        WriteDateText(text, typed.month, typed.day, fullYear, 4);
    }
    StoreParts(typed.day, typed.month, fullYear, day, month, year);
    return 1;
}

int16_t QLM_fmtDateString1900(char* text, const char* input, int16_t, int16_t* day, int16_t* month,
                              int16_t* year) {
    TypedDate typed;
    if (!ReadTypedDate(input, &typed)) {
        return Refuse(text);
    }
    // The day is checked in the century the callers give a two-digit year first (up to 16:
    // the 2000s), so that 29 February of year 00 passes.
    const int checkYear = typed.yearDigits == 4 ? typed.year
                          : typed.year <= 16    ? 2000 + typed.year
                                                : 1900 + typed.year;
    if (!IsRealDay(checkYear, typed.month, typed.day)) {
        return Refuse(text);
    }
    const int shortYear = typed.year % 100;
    if (text != nullptr) {
        WriteDateText(text, typed.month, typed.day, shortYear, 2);
    }
    StoreParts(typed.day, typed.month, shortYear, day, month, year);
    return 1;
}

}  // extern "C"

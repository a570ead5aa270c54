// The standard rewrite of typed dates, the century window of two-digit years, and the
// checks of a date text.
#include "options/date_text.h"

#include <cstring>

#include "options/trim_blanks.h"

namespace {

// The 8-character two-digit-year shape "MM/DD/YY"; the standard text never has it.
bool IsSlashedShortYear(const char* text) {
    return std::strlen(text) == 8 && text[2] == '/' && text[5] == '/';
}

// Trimmed input that takes the two-digit-year road: 6 characters, or the slashed shape.
bool IsShortYearInput(const char* trimmed) {
    return std::strlen(trimmed) == 6 || IsSlashedShortYear(trimmed);
}

// The century a two-digit year gets today: below (today's year + 20) mod 100 the 2000s.
int16_t WithCenturyWindow(int16_t twoDigitYear) {
    int16_t year = 0;
    int16_t month = 0;
    int16_t day = 0;
    QLM_DateOut(QLM_SysDate(0, nullptr), &year, &month, &day);
    const int pivot = (year % 100 + 20) % 100;
    return static_cast<int16_t>(twoDigitYear < pivot ? 2000 + twoDigitYear : 1900 + twoDigitYear);
}

struct DateParts {
    int16_t day = 0;
    int16_t month = 0;
    int16_t year = 0;
};

// Reads a non-empty text with one of the library's date readers; false when it cannot.
bool ReadDateParts(int16_t (*reader)(char*, const char*, int16_t, int16_t*, int16_t*, int16_t*),
                   const char* text, DateParts& date) {
    if (text[0] == '\0') {
        return false;
    }
    char scratch[kDateTextSize] = {};
    return reader(scratch, text, 0, &date.day, &date.month, &date.year) != 0;
}

}  // namespace

int16_t NormalizeDateText(const char* text, char* standard) {
    char work[kDateTextSize] = {};
    std::strncpy(work, text, kDateTextSize - 1);
    TrimTrailingBlanks(TrimLeadingBlanks(work));
    if (IsShortYearInput(work)) {
        const DateNum read = ShortYearTextToDate(work);
        if (read == 0) {
            return 0;
        }
        int16_t year = 0;
        int16_t month = 0;
        int16_t day = 0;
        QLM_DateOut(read, &year, &month, &day);
        const DateNum windowed =
            QLM_DateIn(WithCenturyWindow(static_cast<int16_t>(year % 100)), month, day);
        return QLM_FormatNDate2000(standard, windowed) != 0 ? 1 : 0;
    }
    return QLM_fmtDateString2000(standard, work, 0, nullptr, nullptr, nullptr) != 0 ? 1 : 0;
}

DateNum ShortYearTextToDate(const char* text) {
    DateParts date;
    if (!ReadDateParts(QLM_fmtDateString1900, text, date)) {
        return 0;
    }
    const int16_t year =
        static_cast<int16_t>(date.year <= 16 ? 2000 + date.year : 1900 + date.year);
    return QLM_DateIn(year, date.month, date.day);
}

DateNum TextToDate(const char* text) {
    DateParts date;
    if (!ReadDateParts(QLM_fmtDateString2000, text, date)) {
        return 0;
    }
    return QLM_DateIn(date.year, date.month, date.day);
}

DateReading CheckDateText(const char* text, bool required) {
    if (IsSlashedShortYear(text)) {
        return {QLM_MSG_DATE_INVALID, 0};
    }
    if (text[0] == '\0' || std::strcmp(text, " ") == 0) {
        if (!required) {
            return {};
        }
        return {text[0] == '\0' ? QLM_MSG_DATE_REQUIRED : QLM_MSG_DATE_INVALID, 0};
    }
    const DateNum date = TextToDate(text);
    if (date == 0) {
        return {QLM_MSG_DATE_INVALID, 0};
    }
    return {0, date};
}

DateReading ReadDateText(const char* typed, bool required) {
    char text[kDateTextSize] = {};
    std::strncpy(text, typed, kDateFieldChars);
    char standard[kDateTextSize] = {};
    return CheckDateText(NormalizeDateText(text, standard) != 0 ? standard : text, required);
}

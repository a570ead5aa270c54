// The library's date calls: day numbers, their parts, today, and the standard date text.
#include "corvane/clock.h"
#include "day_numbers.h"
#include "qlm32.h"

extern "C" {

// Offers the day number arithmetic as C calls, turning dates into numbers, numbers into parts and
// numbers into text. Day number 0 stands for no date: QLM_DateIn gives it for an unreal day, and
// QLM_DateOut turns it into zeros.
DateNum QLM_SysDate(int16_t, void*) {
    return corvane::Today();
}

DateNum QLM_DateIn(int16_t year, int16_t month, int16_t day) {
    return corvane::detail::DayNumber(year, month, day);
}

void QLM_DateOut(DateNum date, int16_t* year, int16_t* month, int16_t* day) {
    int y = 0;
    int m = 0;
    int d = 0;
    corvane::detail::CivilDay(date, &y, &m, &d);
    if (year != nullptr) {
        *year = static_cast<int16_t>(y);
    }
    if (month != nullptr) {
        *month = static_cast<int16_t>(m);
    }
    if (day != nullptr) {
        *day = static_cast<int16_t>(d);
    }
}

// The buffer needs 11 bytes; a number outside the calendar leaves it an empty text and returns 0.
int16_t QLM_FormatNDate2000(char* text, DateNum date) {
    if (text == nullptr) {
        return 0;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    if (!corvane::detail::CivilDay(date, &year, &month, &day)) {
        text[0] = '\0';
        return 0;
    }
    corvane::detail::WriteDateText(text, month, day, year, 4);
    return 1;
}

}  // extern "C"

// The program's calendar: month lengths and date stepping over the utility library's dates.
#include "common/calendar.h"

const int16_t MonthLengthTable[2][13] = {
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

int16_t DateToText(char* text, DateNum date) {
    return QLM_FormatNDate2000(text, date);
}

int16_t DaysInMonth(int16_t year, int16_t month) {
    // 1900 divides by 100 but not by 400, so its February has 28 days; 2000 divides by 400 and has
    // 29.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return MonthLengthTable[leap ? 1 : 0][month];
}

int16_t ShiftCalendarDate(int16_t year, int16_t month, int16_t day, int16_t* yearOut,
                          int16_t* monthOut, int16_t* dayOut, int16_t forward, int16_t amount,
                          int16_t unit) {
    // Work in 32 bits: a week count times 7 or a day past the month may leave 16 bits.
    int32_t days = unit == 1 ? int32_t{amount} * 7 : int32_t{amount};
    int32_t y = year;
    int32_t m = month;
    int32_t d = forward != 0 ? day + days : day - days;
    // The length of the current month is taken off before moving on: 30 January plus 7 is day 37,
    // which becomes 6 February. The year carry keeps the month within the table.
    while (d > DaysInMonth(static_cast<int16_t>(y), static_cast<int16_t>(m))) {
        d -= DaysInMonth(static_cast<int16_t>(y), static_cast<int16_t>(m));
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    // Going back, the month changes first, because the days borrowed are those of the month
    // entered: 3 March 2024 less 5 is day -2, and February's 29 make it 27.
    while (d < 1) {
        if (--m < 1) {
            m = 12;
            --y;
        }
        d += DaysInMonth(static_cast<int16_t>(y), static_cast<int16_t>(m));
    }
    *yearOut = static_cast<int16_t>(y);
    *monthOut = static_cast<int16_t>(m);
    *dayOut = static_cast<int16_t>(d);
    return 1;
}

int16_t StepDate(DateNum* date, int16_t forward, int16_t amountAndUnit) {
    if (*date == 0) {
        return 0;
    }
    // Taken as unsigned so that the shift brings in zeros. 0x0102 is 2 weeks. The amount is 0 to
    // 255, so the direction comes from forward alone.
    const auto bits = static_cast<uint16_t>(amountAndUnit);
    const auto amount = static_cast<int16_t>(bits & 0xFFu);
    const auto unit = static_cast<int16_t>(bits >> 8);
    int16_t year = 0;
    int16_t month = 0;
    int16_t day = 0;
    QLM_DateOut(*date, &year, &month, &day);
    ShiftCalendarDate(year, month, day, &year, &month, &day, forward, amount, unit);
    *date = QLM_DateIn(year, month, day);
    return 1;
}

// Day number arithmetic of the utility library: the proleptic Gregorian calendar counted
// from 1 January of year 1 (day 1).
#include "day_numbers.h"

namespace corvane::detail {
namespace {

// 1 January 1970 counted from 1 January of year 1 as day 1.
constexpr long kUnixEpochDay = 719163;

// Days since 1 January 1970 of a civil date (eras of 400 years, March-based years).
long DaysFromCivil(long y, long m, long d) {
    // January and February count with the year before, which puts the leap day at the end of the
    // counted year.
    y -= m <= 2 ? 1 : 0;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Days since 1 March: 1 March itself gives 0, and 29 February gives 337 + 28 = 365.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1970 this is 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, long* year, long* month, long* day) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes
    // 145999 and gives year 399; plain division would give 400.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

constexpr DateNum kLastDay = 3652059;  // 31 December 9999

}  // namespace

// 2000 is a leap year, 1900 is not.
bool IsLeapYear(long year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysOfMonth(long year, int month) {
    static constexpr int kLengths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : kLengths[month];
}

bool IsRealDay(long year, long month, long day) {
    // The month's range is tested before the cast to int, so a large long cannot wrap into a valid
    // month.
    return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysOfMonth(year, static_cast<int>(month));
}

DateNum DayNumber(long year, long month, long day) {
    if (!IsRealDay(year, month, day)) {
        return 0;
    }
    return static_cast<DateNum>(DaysFromCivil(year, month, day) + kUnixEpochDay);
}

bool CivilDay(DateNum date, int* year, int* month, int* day) {
    // Zero, which DayNumber gives for an unreal day, is refused here too, so it never turns into a
    // date.
    if (date < 1 || date > kLastDay) {
        *year = *month = *day = 0;
        return false;
    }
    long y = 0;
    long m = 0;
    long d = 0;
    CivilFromDays(static_cast<long>(date) - kUnixEpochDay, &y, &m, &d);
    *year = static_cast<int>(y);
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
    return true;
}

void WriteDateText(char* text, int month, int day, int year, int yearDigits) {
    text[0] = static_cast<char>('0' + month / 10);
    text[1] = static_cast<char>('0' + month % 10);
    text[2] = '/';
    text[3] = static_cast<char>('0' + day / 10);
    text[4] = static_cast<char>('0' + day % 10);
    text[5] = '/';
    char* digits = text + 6;
    // Fills the year from its last digit backwards and drops what does not fit: 2024 with two
    // digits gives "24".
    for (int i = yearDigits - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + year % 10);
        year /= 10;
    }
    digits[yearDigits] = '\0';
}

}  // namespace corvane::detail

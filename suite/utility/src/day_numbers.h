// Conversions between the suite's day number (rata die) and the civil calendar, shared by
// the date calls, the date readers and the clock of the utility library.
#pragma once

#include "qlm32.h"

namespace corvane::detail {

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

bool IsLeapYear(long year);
int DaysOfMonth(long year, int month);
// True when the triple is a real day of the years 1..9999.
bool IsRealDay(long year, long month, long day);
// The day number of a real day; 0 for any other triple.
DateNum DayNumber(long year, long month, long day);
// The triple of a day number of the years 1..9999; false (and zeros) for any other number.
bool CivilDay(DateNum date, int* year, int* month, int* day);

// Writes "MM/DD/YYYY" (yearDigits 4) or "MM/DD/YY" (yearDigits 2), zero-padded and
// terminated: 11 or 9 bytes. The parts must be in range (month 1..12, day 1..31,
// year 0..9999).
void WriteDateText(char* text, int month, int day, int year, int yearDigits);

}  // namespace corvane::detail

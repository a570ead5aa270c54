// The program's calendar: month lengths with the Gregorian leap rule, stepping a date by
// days or weeks, and the standard date text. Dates are made and taken apart by the utility
// library; this module only walks the year/month/day triple.
#pragma once

#include <cstdint>

#include "qlm32.h"

// Month lengths, row 0 for common years and row 1 for leap years, indexed by month 1..12;
// index 0 holds 0.
extern const int16_t MonthLengthTable[2][13];

// Writes the standard date text of date into text (12 bytes); returns the library's
// result: non-zero when written, 0 (and an empty text) for 0 or a number that is no day.
int16_t DateToText(char* text, DateNum date);

// The number of days of month (1..12) in year; leap years divide by 4 and not by 100, or
// by 400, remainders taken on the signed year.
int16_t DaysInMonth(int16_t year, int16_t month);

// Moves the triple forward (forward non-zero) or back by amount days (unit 0) or weeks
// (unit 1) and writes the moved triple to the outputs (which may be the inputs). Returns 1.
int16_t ShiftCalendarDate(int16_t year, int16_t month, int16_t day, int16_t* yearOut,
                          int16_t* monthOut, int16_t* dayOut, int16_t forward, int16_t amount,
                          int16_t unit);

// Moves *date by the amount in the low 8 bits of amountAndUnit, in the unit of the bits
// above (0 days, 1 weeks). Returns 0 and leaves *date alone when it is 0; else replaces it
// (with 0 when the moved day is outside the library's years) and returns 1.
int16_t StepDate(DateNum* date, int16_t forward, int16_t amountAndUnit);

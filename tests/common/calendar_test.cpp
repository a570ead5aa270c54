// Month lengths, calendar shifts and date steps of the program's calendar.
#include <gtest/gtest.h>

#include <string>

#include "common/calendar.h"

namespace {

struct Day {
    int16_t year, month, day;
    bool operator==(const Day&) const = default;
};

// GoogleTest prints a Day through this operator, so a failed comparison shows a date instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Day& d) {
    return out << d.year << "-" << d.month << "-" << d.day;
}

// A nonzero forward adds and zero subtracts; unit 0 counts days and 1 counts weeks. The result 1
// is checked here, so callers compare only the date.
Day Shift(Day from, int16_t forward, int16_t amount, int16_t unit) {
    Day to{};
    EXPECT_EQ(ShiftCalendarDate(from.year, from.month, from.day, &to.year, &to.month, &to.day,
                                forward, amount, unit),
              1);
    return to;
}

TEST(DaysInMonth, FollowsTheGregorianLeapRule) {
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(1600, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(4, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DaysInMonth(2022, 2), 28);
    // -4 % 4 is 0, so the year is leap. -100 % 100 is also 0 but -100 % 400 is -100, so that year
    // is common.
    EXPECT_EQ(DaysInMonth(-4, 2), 29);  // remainders on the signed year
    EXPECT_EQ(DaysInMonth(-100, 2), 28);
    for (const int16_t year : {1900, 2000, 2023, 2024}) {
        EXPECT_EQ(DaysInMonth(year, 4), 30);
        EXPECT_EQ(DaysInMonth(year, 12), 31);
        EXPECT_EQ(DaysInMonth(year, 1), 31);
    }
    int common = 0;
    int leap = 0;
    // Months index the table directly from 1 to 12. Entry 0 holds 0 and may be added without
    // changing the sum.
    for (int m = 0; m <= 12; ++m) {
        common += MonthLengthTable[0][m];
        leap += MonthLengthTable[1][m];
    }
    EXPECT_EQ(MonthLengthTable[0][0], 0);
    EXPECT_EQ(common, 365);
    EXPECT_EQ(leap, 366);
}

TEST(ShiftCalendarDate, MovesAcrossMonthsYearsAndCenturies) {
    struct Case {
        Day from;
        int16_t forward, amount, unit;
        Day to;
    };
    // The long steps cross several years: 255 weeks are 1785 days, of which 1461 reach 2027-01-01
    // and the other 324 end on 21 November.
    const Case cases[] = {
        {{2023, 12, 31}, 1, 1, 0, {2024, 1, 1}},  {{2024, 2, 28}, 1, 1, 0, {2024, 2, 29}},
        {{2023, 2, 28}, 1, 1, 0, {2023, 3, 1}},   {{1900, 2, 28}, 1, 1, 0, {1900, 3, 1}},
        {{2000, 2, 28}, 1, 1, 0, {2000, 2, 29}},  {{2024, 4, 30}, 1, 1, 0, {2024, 5, 1}},
        {{2024, 3, 1}, 0, 1, 0, {2024, 2, 29}},   {{2023, 3, 1}, 0, 1, 0, {2023, 2, 28}},
        {{2024, 1, 1}, 0, 1, 0, {2023, 12, 31}},  {{2024, 1, 25}, 1, 40, 0, {2024, 3, 5}},
        {{2023, 12, 28}, 1, 1, 1, {2024, 1, 4}},  {{2024, 1, 4}, 0, 1, 1, {2023, 12, 28}},
        {{1999, 12, 31}, 1, 1, 0, {2000, 1, 1}},  {{2100, 3, 1}, 0, 1, 0, {2100, 2, 28}},
        {{2023, 1, 1}, 1, 255, 0, {2023, 9, 13}}, {{2023, 1, 1}, 1, 255, 1, {2027, 11, 21}},
        {{2023, 5, 17}, 1, 0, 0, {2023, 5, 17}},  {{2024, 3, 31}, 0, 366, 0, {2023, 3, 31}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shift(c.from, c.forward, c.amount, c.unit), c.to)
            << c.from << (c.forward != 0 ? " + " : " - ") << c.amount << (c.unit ? "w" : "d");
    }
}

TEST(StepDate, MovesByTheAmountAndUnitOfItsThirdArgument) {
    DateNum date = QLM_DateIn(2023, 12, 31);
    ASSERT_EQ(StepDate(&date, 1, 1), 1);
    EXPECT_EQ(date, QLM_DateIn(2024, 1, 1));
    // The low byte holds the amount and the next byte the unit, so 258 means 2 of unit 1, or 14
    // days: 1 January becomes 15 January. One byte also limits the amount to 255.
    ASSERT_EQ(StepDate(&date, 1, (1 << 8) | 2), 1);  // two weeks
    EXPECT_EQ(date, QLM_DateIn(2024, 1, 15));
    ASSERT_EQ(StepDate(&date, 0, 15), 1);
    EXPECT_EQ(date, QLM_DateIn(2023, 12, 31));
    // Day by day across a whole leap year and a century turn, the number grows by one.
    DateNum walk = QLM_DateIn(1999, 12, 1);
    // 400 steps from 1 December 1999 end on 4 January 2001, passing 29 February 2000.
    for (int i = 0; i < 400; ++i) {
        const DateNum before = walk;
        ASSERT_EQ(StepDate(&walk, 1, 1), 1);
        ASSERT_EQ(walk, before + 1);
    }
}

TEST(StepDate, LeavesNoDateAlone) {
    DateNum date = 0;
    // Date 0 means no date: the step reports 0 and must not turn it into a real day.
    EXPECT_EQ(StepDate(&date, 1, 1), 0);
    EXPECT_EQ(date, 0);
}

TEST(DateToText, WritesTheStandardText) {
    char text[12];
    EXPECT_NE(DateToText(text, QLM_DateIn(2024, 7, 4)), 0);
    EXPECT_STREQ(text, "07/04/2024");
    // The buffer still holds the text of the date above, so the empty result shows that it is
    // overwritten.
    EXPECT_EQ(DateToText(text, 0), 0);
    EXPECT_STREQ(text, "");
}

}  // namespace

// Day numbers, their parts, the standard date text and the two date readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "corvane/clock.h"
#include "qlm32.h"

namespace {

// Checks the calendar functions against one another and against fixed values: day numbers from
// DateIn, their parts from DateOut, the text from FormatNDate2000, and the two readers that turn
// text back into parts. This helper turns a day number into its text, or into a marked refusal
// that also shows what was left in the buffer. Tests that depend on the current day pin it through
// TodayFixed, because the reader for full years places two-digit years relative to today.
std::string Standard(DateNum date) {
    // Twelve bytes hold the ten characters and the terminator. The starting text would show up in
    // the refusal if the call did not clear the buffer.
    char text[12] = "garbage";
    const int16_t ok = QLM_FormatNDate2000(text, date);
    return ok != 0 ? std::string(text) : "(refused:" + std::string(text) + ")";
}

// Pins today for one scope. The override is shared by the whole process, so the destructor sets it
// back to 0, which means no override.
struct TodayFixed {
    explicit TodayFixed(DateNum today) { corvane::SetTodayForTesting(today); }
    ~TodayFixed() { corvane::SetTodayForTesting(0); }
};

TEST(DayNumbers, AreTheRataDie) {
    EXPECT_EQ(QLM_DateIn(1, 1, 1), 1);
    EXPECT_EQ(QLM_DateIn(1970, 1, 1), 719163);
    // 2000 is a leap year, so February 29 lies between the two days and the difference is 2. 1900
    // is not, so it is 1.
    EXPECT_EQ(QLM_DateIn(2000, 3, 1) - QLM_DateIn(2000, 2, 28), 2);
    EXPECT_EQ(QLM_DateIn(1900, 3, 1) - QLM_DateIn(1900, 2, 28), 1);
}

// Every day of a few years around the century turns survives number, parts, text and both
// readers, and the numbers grow by one a day.
TEST(DayNumbers, EveryDayRoundTripsThroughPartsTextAndReaders) {
    for (const int firstYear : {1899, 1999, 2099}) {
        // Starts at the day before the range, so that January 1 of the first year is also checked
        // as previous + 1.
        DateNum previous = QLM_DateIn(static_cast<int16_t>(firstYear - 1), 12, 31);
        for (int year = firstYear; year <= firstYear + 2; ++year) {
            for (int month = 1; month <= 12; ++month) {
                for (int day = 1; day <= 31; ++day) {
                    const DateNum date =
                        QLM_DateIn(static_cast<int16_t>(year), static_cast<int16_t>(month),
                                   static_cast<int16_t>(day));
                    // Day 31 is tried in each month, and 0 marks the days that do not exist. A
                    // real day wrongly given as 0 would still be caught, because the next one
                    // would be previous + 2.
                    if (date == 0) {
                        continue;
                    }
                    ASSERT_EQ(date, previous + 1) << year << "-" << month << "-" << day;
                    previous = date;
                    int16_t y = 0, m = 0, d = 0;
                    QLM_DateOut(date, &y, &m, &d);
                    // Packs the three parts into one number for a single comparison: March 5, 2000
                    // becomes 20000305.
                    ASSERT_EQ(y * 10000 + m * 100 + d, year * 10000 + month * 100 + day);

                    char text[12];
                    ASSERT_NE(QLM_FormatNDate2000(text, date), 0);
                    ASSERT_EQ(std::strlen(text), 10u);
                    char again[12];
                    int16_t rd = 0, rm = 0, ry = 0;
                    // The reader hands back day, month, year, while DateIn takes year, month, day.
                    ASSERT_NE(QLM_fmtDateString2000(again, text, 0, &rd, &rm, &ry), 0) << text;
                    ASSERT_STREQ(again, text);
                    ASSERT_EQ(QLM_DateIn(ry, rm, rd), date);

                    ASSERT_NE(QLM_fmtDateString1900(again, text, 0, &rd, &rm, &ry), 0) << text;
                    // This reader gives the year without its century even when the text has four
                    // digits: 1999 comes back as 99 and 2001 as 1.
                    ASSERT_EQ(ry, year % 100);
                    ASSERT_EQ(rm * 100 + rd, month * 100 + day);
                }
            }
        }
        // 3 years, one of them a leap year (1900 and 2100 are not).
        const int leapDays = firstYear == 1999 ? 1 : 0;
        EXPECT_EQ(previous - QLM_DateIn(static_cast<int16_t>(firstYear), 1, 1) + 1,
                  3 * 365 + leapDays);
    }
}

TEST(DayNumbers, NoRealDayGivesZero) {
    struct Case {
        int16_t year, month, day;
    };
    for (const Case c : {Case{2023, 0, 1}, Case{2023, 13, 1}, Case{2023, 1, 0}, Case{2023, 4, 31},
                         Case{2023, 2, 29}, Case{1900, 2, 29}, Case{2100, 2, 29}, Case{0, 1, 1},
                         Case{10000, 1, 1}, Case{-5, 1, 1}, Case{2023, 1, 32}, Case{2023, -1, 5}}) {
        EXPECT_EQ(QLM_DateIn(c.year, c.month, c.day), 0)
            << c.year << "-" << c.month << "-" << c.day;
    }
    // 2000 is divisible by 400 and so keeps its leap day, unlike 1900 and 2100 above.
    EXPECT_NE(QLM_DateIn(2000, 2, 29), 0);
    EXPECT_NE(QLM_DateIn(2024, 2, 29), 0);
    EXPECT_NE(QLM_DateIn(9999, 12, 31), 0);
}

TEST(StandardDateText, IsZeroPaddedMonthDayYearAndEmptyForNoDay) {
    EXPECT_EQ(Standard(QLM_DateIn(2024, 3, 5)), "03/05/2024");
    EXPECT_EQ(Standard(QLM_DateIn(1, 1, 1)), "01/01/0001");
    EXPECT_EQ(Standard(QLM_DateIn(9999, 12, 31)), "12/31/9999");
    EXPECT_EQ(Standard(0), "(refused:)");
    EXPECT_EQ(Standard(-3), "(refused:)");
    // One day past the last four-digit year is refused like zero and negative numbers.
    EXPECT_EQ(Standard(QLM_DateIn(9999, 12, 31) + 1), "(refused:)");
    // Nonzero starting values show that DateOut writes zeros for no day instead of leaving its
    // outputs alone.
    int16_t y = 7, m = 7, d = 7;
    QLM_DateOut(0, &y, &m, &d);
    EXPECT_EQ(y + m + d, 0);
}

struct ReaderCase {
    const char* input;
    const char* standard;  // nullptr: refused
};

TEST(DateReader2000, TakesSeparatorsAndDigitFormsAndChecksTheDay) {
    // The pivot is the last two digits of today's year plus 20. With 2024 it is 44: years below it
    // fall in the 2000s, so 43 is 2043, and the others in the 1900s, so 44 is 1944.
    const TodayFixed today(QLM_DateIn(2024, 6, 1));  // pivot 44
    // Month and day may have one digit when separated, but the year needs two or four, and both
    // separators must match. Without separators the text needs six or eight digits, so the seven
    // of 0102203 are refused.
    const ReaderCase cases[] = {
        {"03/05/2024", "03/05/2024"},
        {"3/5/2024", "03/05/2024"},
        {"3-5-2024", "03/05/2024"},
        {"03.05.2024", "03/05/2024"},
        {"03052024", "03/05/2024"},
        {"030524", "03/05/2024"},
        {"01-02-03", "01/02/2003"},
        {"01-02-43", "01/02/2043"},
        {"01-02-44", "01/02/1944"},
        {" 1/2/2003 ", "01/02/2003"},
        {"02/29/2000", "02/29/2000"},
        {"02/29/1900", nullptr},
        {"02/29/2023", nullptr},
        {"04/31/2024", nullptr},
        {"13/01/2024", nullptr},
        {"00/10/2024", nullptr},
        {"01/00/2024", nullptr},
        {"01/02/0000", nullptr},
        {"1/2/3", nullptr},
        {"1/2/203", nullptr},
        {"1/2-2003", nullptr},
        {"1//2003", nullptr},
        {"123/1/2003", nullptr},
        {"1/2/2003/4", nullptr},
        {"0102203", nullptr},
        {"abc", nullptr},
        {"", nullptr},
        {"01/02/2003x", nullptr},
        {"+1/2/2003", nullptr},
    };
    for (const ReaderCase& c : cases) {
        char text[12] = "unchanged";
        const int16_t ok = QLM_fmtDateString2000(text, c.input, 0, nullptr, nullptr, nullptr);
        if (c.standard == nullptr) {
            EXPECT_EQ(ok, 0) << c.input;
            // A refusal must empty the buffer, not leave the earlier text in it.
            EXPECT_STREQ(text, "") << c.input;
        } else {
            EXPECT_NE(ok, 0) << c.input;
            EXPECT_STREQ(text, c.standard) << c.input;
        }
    }
    EXPECT_EQ(QLM_fmtDateString2000(nullptr, nullptr, 0, nullptr, nullptr, nullptr), 0);
}

TEST(DateReader1900, GivesTheTwoDigitYearValue) {
    struct Case {
        const char* input;
        int year;  // -1: refused
        int month, day;
    };
    // February 29 is accepted for 00, so that year is not judged as 1900, which had no such day.
    // 04 and 64 also have one, while 03 and 17 do not.
    const Case cases[] = {
        {"1/2/03", 3, 1, 2},      {"010203", 3, 1, 2},     {"01/02/50", 50, 1, 2},
        {"12/31/99", 99, 12, 31}, {"02/29/00", 0, 2, 29},  {"02/29/04", 4, 2, 29},
        {"02/29/03", -1, 0, 0},   {"02/29/64", 64, 2, 29}, {"02/29/17", -1, 0, 0},
        {"13/01/03", -1, 0, 0},   {"1/2", -1, 0, 0},       {"", -1, 0, 0},
    };
    for (const Case& c : cases) {
        char text[12];
        int16_t day = -1, month = -1, year = -1;
        const int16_t ok = QLM_fmtDateString1900(text, c.input, 0, &day, &month, &year);
        if (c.year < 0) {
            EXPECT_EQ(ok, 0) << c.input;
            // A refused row has no parts to compare, so its zeros for month and day are
            // placeholders.
            continue;
        }
        ASSERT_NE(ok, 0) << c.input;
        EXPECT_EQ(year, c.year) << c.input;
        EXPECT_EQ(month, c.month) << c.input;
        EXPECT_EQ(day, c.day) << c.input;
    }
}

TEST(Today, ComesFromTheTestOverrideThenTheEnvironmentThenTheClock) {
    const DateNum clock = QLM_SysDate(0, nullptr);
    EXPECT_GT(clock, QLM_DateIn(2020, 1, 1));
    {
        // The inner block ends the override before the environment variable is tried, since the
        // override would win over it.
        const TodayFixed fixed(QLM_DateIn(1985, 7, 4));
        EXPECT_EQ(QLM_SysDate(0, nullptr), QLM_DateIn(1985, 7, 4));
    }
    setenv("CORVANE_TODAY", "2031-02-03", 1);
    EXPECT_EQ(QLM_SysDate(0, nullptr), QLM_DateIn(2031, 2, 3));
    setenv("CORVANE_TODAY", "2031-02-30", 1);  // no real day: the clock again
    const DateNum fallback = QLM_SysDate(0, nullptr);
    // Removed before the last check, so that the later tests in this process read the clock again.
    unsetenv("CORVANE_TODAY");
    // Midnight may pass between the two readings, so a difference of one day is allowed.
    EXPECT_LE(fallback - clock, 1);
}

TEST(DateReader2000, CenturyWindowMovesWithTheClock) {
    // 1985 plus 20 is 2005, so the pivot is 5 and the window runs from 1905 to 2004. 04 and 05 are
    // the two sides of that edge.
    const TodayFixed today(QLM_DateIn(1985, 1, 1));  // pivot 5
    char text[12];
    ASSERT_NE(QLM_fmtDateString2000(text, "1-2-04", 0, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(text, "01/02/2004");
    ASSERT_NE(QLM_fmtDateString2000(text, "1-2-05", 0, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(text, "01/02/1905");
}

}  // namespace

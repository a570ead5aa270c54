// The relative ranges of the batch tool, each name from a few todays: week ends, month ends,
// a leap February and a new year; and the names it refuses.
#include "tools/daybrook-report/relative_range.h"

#include <gtest/gtest.h>

#include <string>

#include "common/calendar.h"

namespace {

// Renders a date as MM/DD/YYYY so that a failed comparison prints readable dates; the ten
// characters and their terminator fit in the twelve-byte buffer.
std::string Text(DateNum date) {
    char text[12] = {};
    DateToText(text, date);
    return text;
}

DateNum Day(int16_t year, int16_t month, int16_t day) {
    return QLM_DateIn(year, month, day);
}

// Both ends of a range are inclusive, and today is passed in rather than read from the clock, so
// the expected dates stay fixed.
TEST(RelativeRange, NamesTheDaysCountedFromToday) {
    struct Case {
        const char* name;
        DateNum today;
        const char* from;
        const char* to;
    };
    // One week seen from its middle, its first day and its last: weeks run Sunday to Saturday, so
    // all three must give 03/03 to 03/09 for this-week.
    const DateNum wednesday = Day(2024, 3, 6);
    const DateNum sunday = Day(2024, 3, 3);
    const DateNum saturday = Day(2024, 3, 9);
    const DateNum newYear = Day(2024, 1, 1);
    // The last-N-days rows count today as one of the N: 30 days back from 03/06/2024 is 24 days of
    // February, from the 6th to the 29th, plus 6 of March.
    const Case cases[] = {
        {"today", wednesday, "03/06/2024", "03/06/2024"},
        {"yesterday", wednesday, "03/05/2024", "03/05/2024"},
        {"yesterday", newYear, "12/31/2023", "12/31/2023"},
        {"this-week", wednesday, "03/03/2024", "03/09/2024"},
        {"this-week", sunday, "03/03/2024", "03/09/2024"},
        {"this-week", saturday, "03/03/2024", "03/09/2024"},
        {"this-week", newYear, "12/31/2023", "01/06/2024"},
        {"last-week", wednesday, "02/25/2024", "03/02/2024"},
        {"last-week", sunday, "02/25/2024", "03/02/2024"},
        {"this-month", wednesday, "03/01/2024", "03/31/2024"},
        {"last-month", wednesday, "02/01/2024", "02/29/2024"},
        {"last-month", newYear, "12/01/2023", "12/31/2023"},
        {"month-to-date", wednesday, "03/01/2024", "03/06/2024"},
        {"month-to-date", newYear, "01/01/2024", "01/01/2024"},
        {"year-to-date", wednesday, "01/01/2024", "03/06/2024"},
        {"last-1-days", wednesday, "03/06/2024", "03/06/2024"},
        {"last-30-days", wednesday, "02/06/2024", "03/06/2024"},
        {"last-366-days", Day(2024, 12, 31), "01/01/2024", "12/31/2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + Text(c.today));
        const auto range = RelativeRange(c.name, c.today);
        // Stops the whole test here, since the lines below dereference the optional.
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(Text(range->from), c.from);
        EXPECT_EQ(Text(range->to), c.to);
    }
}

TEST(RelativeRange, RefusesOtherNamesAndDaysBeforeTheCalendar) {
    const DateNum today = Day(2024, 3, 6);
    // Names must match exactly, case included, and the count must be a plain number without
    // leading zeros, from 1 to 36600.
    for (const char* name : {"tomorrow", "Today", "last-0-days", "last-007-days", "last--days",
                             "last-x-days", "last-30-day", "last-36601-days", "last-days", ""}) {
        EXPECT_FALSE(RelativeRange(name, today).has_value()) << name;
    }
    EXPECT_TRUE(RelativeRange("last-36600-days", today).has_value());
    // Day number 10 is itself a valid today, but a range of 30 days ending there would start at 10
    // - 29 = -19.
    EXPECT_FALSE(RelativeRange("last-30-days", 10).has_value());
    EXPECT_FALSE(RelativeRange("today", 0).has_value());
}

}  // namespace

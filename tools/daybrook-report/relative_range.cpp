// Relative ranges over the rata die days of the suite: a day's neighbours are the numbers
// beside it, and months come from the utility library's year/month/day.
#include "relative_range.h"

#include <charconv>

#include "common/calendar.h"

namespace {

// Day 1, 1 January of year 1, was a Monday: a day number divisible by 7 is a Sunday.
DateNum SundayOnOrBefore(DateNum day) {
    // Day 17 gives 17 - 3 = 14, and day 14 gives itself. Days 1 to 6 give 0, which RelativeRange
    // refuses as outside the calendar.
    return day - day % 7;
}

DayRange MonthOf(DateNum day) {
    int16_t year = 0;
    int16_t month = 0;
    int16_t date = 0;
    QLM_DateOut(day, &year, &month, &date);
    return {QLM_DateIn(year, month, 1), QLM_DateIn(year, month, DaysInMonth(year, month))};
}

std::optional<int> DaysOf(std::string_view name) {
    constexpr std::string_view kPrefix = "last-";
    constexpr std::string_view kSuffix = "-days";
    // The length test also keeps the substr below from underflowing: "last-days" matches both
    // prefix and suffix by sharing its hyphen, yet is one character too short. "last--days" is
    // refused for having no digits.
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix)) {
        return std::nullopt;
    }
    const std::string_view digits =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    int days = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), days);
    // from_chars stops at the first character that is no digit, so "7x" fails the end test. A
    // leading zero, a negative number and one too large for int are refused too.
    if (error != std::errc() || end != digits.data() + digits.size() || digits[0] == '0' ||
        days < 1 || days > kMaxRelativeDays) {
        return std::nullopt;
    }
    return days;
}

}  // namespace

std::optional<DayRange> RelativeRange(std::string_view name, DateNum today) {
    std::optional<DayRange> range;
    if (name == "today") {
        range = DayRange{today, today};
    } else if (name == "yesterday") {
        range = DayRange{today - 1, today - 1};
    } else if (name == "this-week") {
        range = DayRange{SundayOnOrBefore(today), SundayOnOrBefore(today) + 6};
    } else if (name == "last-week") {
        // With today 17, this week is 14 to 20 and last week 7 to 13.
        range = DayRange{SundayOnOrBefore(today) - 7, SundayOnOrBefore(today) - 1};
    } else if (name == "this-month") {
        range = MonthOf(today);
    } else if (name == "last-month") {
        // The day before the first of this month lies in the previous month, so January leads to
        // December of the year before.
        range = MonthOf(MonthOf(today).from - 1);
    } else if (name == "month-to-date") {
        range = DayRange{MonthOf(today).from, today};
    } else if (name == "year-to-date") {
        int16_t year = 0;
        int16_t month = 0;
        int16_t day = 0;
        QLM_DateOut(today, &year, &month, &day);
        range = DayRange{QLM_DateIn(year, 1, 1), today};
    } else if (const std::optional<int> days = DaysOf(name)) {
        // Today counts as one of the days: last-7-days on day 100 is 94 to 100.
        range = DayRange{today - (*days - 1), today};
    }
    // An unknown name and a range reaching before day 1 both end here: last-7-days on day 3 would
    // start at -3.
    if (!range || today <= 0 || range->from <= 0 || range->to <= 0) {
        return std::nullopt;
    }
    return range;
}

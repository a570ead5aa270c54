// The relative ranges of scripted runs (--range): days named from today, so that a scheduled
// export needs no dates of its own. Weeks run from Sunday to Saturday.
#pragma once

#include <optional>
#include <string_view>

#include "qlm32.h"

struct DayRange {
    DateNum from;
    DateNum to;
};

// The days that name stands for, counted from today: today, yesterday, this-week (Sunday to
// Saturday), last-week, this-month (its first to its last day), last-month, month-to-date,
// year-to-date, or last-N-days (the N days that end today, N from 1 to kMaxRelativeDays).
// Nothing for another name, or for days outside the calendar.
std::optional<DayRange> RelativeRange(std::string_view name, DateNum today);

inline constexpr int kMaxRelativeDays = 36600;

// The names RelativeRange takes, for help texts and messages.
inline constexpr char kRelativeRangeNames[] =
    "today, yesterday, this-week, last-week, this-month, last-month, month-to-date, "
    "year-to-date or last-N-days";

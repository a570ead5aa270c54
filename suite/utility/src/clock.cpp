// Today's date of the suite: a test's fixed day, CORVANE_TODAY, or the local system clock.
#include "corvane/clock.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "day_numbers.h"

namespace corvane {
namespace {

// Picks today's day number from the first source that gives one: the day fixed for tests, then the
// environment, then the local clock. Zero means "none" throughout, because DayNumber gives 0 for
// an unreal date, so storing 0 here lifts the fixed day.
std::atomic<DateNum> fixedToday{0};

DateNum TodayFromEnvironment() {
    const char* text = std::getenv("CORVANE_TODAY");
    if (text == nullptr) {
        return 0;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    int used = 0;
    // The %n count is not among the 3 conversions; it marks where reading stopped, so
    // "2024-03-05x" is refused.
    if (std::sscanf(text, "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || text[used] != '\0') {
        return 0;
    }
    return detail::DayNumber(year, month, day);
}

DateNum TodayFromClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    return detail::DayNumber(local.tm_year + 1900L, local.tm_mon + 1L, local.tm_mday);
}

}  // namespace

DateNum Today() {
    if (const DateNum fixed = fixedToday.load(); fixed != 0) {
        return fixed;
    }
    if (const DateNum fromEnvironment = TodayFromEnvironment(); fromEnvironment != 0) {
        return fromEnvironment;
    }
    return TodayFromClock();
}

void SetTodayForTesting(DateNum date) {
    fixedToday.store(date);
}

}  // namespace corvane

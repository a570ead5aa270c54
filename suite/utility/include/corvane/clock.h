// Today's date for the whole suite: the system clock in local time, unless a test sets it.
#pragma once

#include "qlm32.h"

namespace corvane {

// Today's DateNum. In order: the value given to SetTodayForTesting, the environment
// variable CORVANE_TODAY=YYYY-MM-DD (for tests that drive other processes; ignored when
// it is no real day), the system clock in local time.
DateNum Today();

// Makes Today() (and QLM_SysDate) answer date until called again; 0 returns to the clock.
void SetTodayForTesting(DateNum date);

}  // namespace corvane

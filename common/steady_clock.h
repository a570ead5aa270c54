// The program's monotonic clock, read through one seam so that tests can move time by hand
// instead of waiting for it (the busy retry's pause, the main window's draw interval).
#pragma once

#include <chrono>

using SteadyTime = std::chrono::steady_clock::time_point;
// A reading of a monotonic clock.
using SteadyClockReading = SteadyTime (*)();

// The installed clock's reading: std::chrono::steady_clock's unless a test has installed
// another.
SteadyTime SteadyNow();

// Installs reading as the program's clock (nullptr: std::chrono::steady_clock's again) and
// returns the one installed before, nullptr for the standard one. For tests only.
SteadyClockReading SetSteadyClock(SteadyClockReading reading);

// The seam of the program's monotonic clock.
#include "common/steady_clock.h"

namespace {

SteadyClockReading g_reading = nullptr;

}  // namespace

SteadyTime SteadyNow() {
    return g_reading != nullptr ? g_reading() : std::chrono::steady_clock::now();
}

SteadyClockReading SetSteadyClock(SteadyClockReading reading) {
    const SteadyClockReading previous = g_reading;
    g_reading = reading;
    return previous;
}

// For tests: a steady clock that moves only when the test moves it, installed as the
// program's clock (common/steady_clock.h) while it lives, so that no test waits for time.
#pragma once

#include <chrono>

#include "common/steady_clock.h"

namespace daybrook::testing {

// One at a time. It starts a day after the clock's epoch, so that a time point left at its
// default lies far in the past.
class ManualSteadyClock {
  public:
    ManualSteadyClock();
    ~ManualSteadyClock();
    ManualSteadyClock(const ManualSteadyClock&) = delete;
    ManualSteadyClock& operator=(const ManualSteadyClock&) = delete;

    void Advance(std::chrono::nanoseconds by) { now_ += by; }
    // From now on every reading first moves the clock on by step (0: it stands still), for
    // code that spins on the clock until a pause has passed.
    void AdvanceOnEachReading(std::chrono::nanoseconds step) { step_ = step; }
    // How far the clock has moved since it was made.
    std::chrono::nanoseconds Elapsed() const { return now_ - start_; }

  private:
    static SteadyTime Read();

    SteadyTime start_;
    SteadyTime now_;
    std::chrono::nanoseconds step_{0};
    SteadyClockReading previous_;
};

}  // namespace daybrook::testing

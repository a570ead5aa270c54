// The hand-moved steady clock of the tests.
#include "tests/support/manual_clock.h"

#include <cstdlib>

namespace daybrook::testing {
namespace {

ManualSteadyClock* g_installed = nullptr;

}  // namespace

ManualSteadyClock::ManualSteadyClock()
    : start_(SteadyTime{} + std::chrono::hours(24)), now_(start_), previous_(SetSteadyClock(Read)) {
    if (g_installed != nullptr) {
        std::abort();  // two hand-moved clocks would fight over the program's one
    }
    g_installed = this;
}

ManualSteadyClock::~ManualSteadyClock() {
    SetSteadyClock(previous_);
    g_installed = nullptr;
}

SteadyTime ManualSteadyClock::Read() {
    g_installed->now_ += g_installed->step_;
    return g_installed->now_;
}

}  // namespace daybrook::testing

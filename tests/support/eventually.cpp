// Waiting for a condition with a bound.
#include "tests/support/eventually.h"

#include <thread>

namespace daybrook::testing {

// The condition is asked before the clock is read, so one that already holds succeeds even with a
// zero timeout. A slow check can outlast the bound.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace daybrook::testing

// For tests: waiting for what another process or thread does, with a bound instead of a
// fixed sleep.
#pragma once

#include <chrono>
#include <functional>

namespace daybrook::testing {

// Asks `done()` every couple of milliseconds until it is true, for at most `timeout`; returns
// whether it became true.
bool Eventually(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace daybrook::testing

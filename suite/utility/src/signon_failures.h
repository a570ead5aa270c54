// The failed sign-on checks in a row, counted for every process of the suite in a file beside
// the users file, so that guessing in parallel processes is slowed down as much as in one.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "locked_file.h"

namespace corvane::detail {

// The failure count of the file at path, locked from construction to destruction: the checks
// of all processes take their turns. Throws UsersFileError when the file cannot be used.
class SignOnFailures {
  public:
    explicit SignOnFailures(const std::string& path);

    // Waits (holding the lock) until the wait owed after the last failure has passed.
    void WaitOwed() const;
    // Counts a failed check, or clears the count after a granted one, in the file. Returns the
    // wait that the failed caller owes before it answers (zero after a granted check).
    std::chrono::milliseconds Note(bool granted);

  private:
    LockedFile file_;
    int failures_ = 0;
    std::int64_t lastFailureMs_ = 0;  // wall clock, milliseconds since the epoch
};

// The wait after failures failures in a row: [SIGNON] FailDelayMs, doubling with every
// further failure up to FailDelayMaxMs; zero for none.
std::chrono::milliseconds DelayAfter(int failures);

}  // namespace corvane::detail

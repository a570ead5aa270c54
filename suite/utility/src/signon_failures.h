// The failed sign-on checks in a row, counted where every process of the suite sees them: in a
// file beside the users file, or, with the practice on a server, per user name in the server's
// table, so that guessing in parallel processes or workstations is slowed down as in one.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace corvane::detail {

// One count of failures, locked from construction to destruction: the checks it counts
// take their turns.
class SignOnFailures {
  public:
    virtual ~SignOnFailures() = default;

    // Waits (holding the lock) until the wait owed after the last failure has passed.
    void WaitOwed() const;
    // Counts a failed check, or clears the count after a granted one, where it is kept.
    // Returns the wait that the failed caller owes before it answers (zero after a granted
    // check). Throws UsersFileError.
    std::chrono::milliseconds Note(bool granted);

  protected:
    // The count as stored: failures in a row and the wall clock of the last, in milliseconds
    // since the epoch.
    void Load(long long failures, long long lastFailureMs);
    virtual void Store(int failures, std::int64_t lastFailureMs) = 0;

  private:
    int failures_ = 0;
    std::int64_t lastFailureMs_ = 0;
};

// The count that the sign-on of `name` waits behind: the file's with DataPath a folder (one
// count for every name), the server's row of the name with DataPath a server URI. Throws
// UsersFileError when it cannot be read or locked.
std::unique_ptr<SignOnFailures> LockSignOnFailures(const std::string& name);

// The wait after failures failures in a row: [SIGNON] FailDelayMs, doubling with every
// further failure up to FailDelayMaxMs; zero for none.
std::chrono::milliseconds DelayAfter(int failures);

}  // namespace corvane::detail

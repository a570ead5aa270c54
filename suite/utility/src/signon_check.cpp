// Checking a sign-on: every name costs one Argon2id check, and failures in a row slow down
// every process of the suite, not only the one that failed.
#include <sodium.h>

#include <algorithm>
#include <thread>

#include "corvane/users.h"
#include "password_hash.h"
#include "signon_failures.h"
#include "users_file.h"
#include "users_store.h"

namespace corvane {
namespace {

CheckResult Verify(const std::vector<detail::StoredUser>& users, const std::string& name,
                   std::string_view password, int right) {
    const auto user = std::find_if(users.begin(), users.end(),
                                   [&](const auto& stored) { return stored.entry.name == name; });
    const bool usable = user != users.end() && detail::WellFormedHash(user->hash);
    const std::string hash = usable ? user->hash : detail::StandInHash(users);
    const bool matches =
        crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    if (user != users.end() && !usable) {
        return CheckResult::DamagedEntry;
    }
    if (!usable || !matches) {
        return CheckResult::WrongNameOrPassword;
    }
    const auto& rights = user->entry.rights;
    return std::find(rights.begin(), rights.end(), right) != rights.end() ? CheckResult::Granted
                                                                          : CheckResult::NoRight;
}

}  // namespace

CheckResult CheckUser(const std::string& name, std::string_view password, int right,
                      std::string* why) {
    std::chrono::milliseconds owed{0};
    CheckResult result = CheckResult::Unavailable;
    try {
        detail::RequireSodium();
        const auto users = detail::ReadUsers();
        if (users.empty()) {
            throw UsersFileError("no users are set up in " + detail::UsersPlace());
        }
        const auto failures = detail::LockSignOnFailures(name);
        failures->WaitOwed();
        result = Verify(users, name, password, right);
        owed = failures->Note(result == CheckResult::Granted);
    } catch (const UsersFileError& error) {
        if (why != nullptr) {
            *why = error.what();
        }
        return CheckResult::Unavailable;
    }
    // Outside the lock: the other processes' checks wait for the same moment.
    std::this_thread::sleep_for(owed);
    return result;
}

}  // namespace corvane

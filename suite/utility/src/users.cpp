// Managing and checking sign-on users: Argon2id hashes through libsodium, with a wait after
// every failed check that grows while the failures go on.
#include "corvane/users.h"

#include <sodium.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "corvane/profile.h"
#include "users_store.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

struct HashCost {
    unsigned long long opsLimit;
    std::size_t memLimit;
};

HashCost ConfiguredHashCost() {
    const std::string cost = ProfileValue("SIGNON", "HashCost").value_or("interactive");
    if (strcasecmp(cost.c_str(), "min") == 0) {
        return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    }
    if (strcasecmp(cost.c_str(), "moderate") == 0) {
        return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
    }
    if (strcasecmp(cost.c_str(), "sensitive") == 0) {
        return {crypto_pwhash_OPSLIMIT_SENSITIVE, crypto_pwhash_MEMLIMIT_SENSITIVE};
    }
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

void RequireSodium() {
    if (sodium_init() < 0) {
        throw UsersFileError("the password library cannot start");
    }
}

void CheckName(const std::string& name) {
    const bool badCharacter = std::any_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == ':' || c == ',' || u < 0x20 || u == 0x7f;
    });
    const bool onlyBlanks = name.find_first_not_of(' ') == std::string::npos;
    if (name.empty() || name.size() > 64 || badCharacter || onlyBlanks) {
        throw UsersFileError(
            "a user name has 1 to 64 characters, not only blanks, and no ':', "
            "',' or control characters");
    }
}

// The wait owed after failed checks, shared by every check of the process.
struct FailureState {
    std::mutex mutex;
    int failures = 0;
    Clock::time_point lastFailure{};
};

FailureState& Failures() {
    static FailureState state;
    return state;
}

void WaitAfterFailures() {
    FailureState& state = Failures();
    std::unique_lock lock(state.mutex);
    if (state.failures == 0) {
        return;
    }
    const long base = std::max(0L, ProfileInt("SIGNON", "FailDelayMs", 1000));
    const long cap = std::max(0L, ProfileInt("SIGNON", "FailDelayMaxMs", 30000));
    long delay = base;
    for (int i = 1; i < state.failures && delay < cap; ++i) {
        delay *= 2;
    }
    const auto until = state.lastFailure + std::chrono::milliseconds(std::min(delay, cap));
    lock.unlock();
    std::this_thread::sleep_until(until);
}

void NoteOutcome(bool granted) {
    FailureState& state = Failures();
    std::lock_guard lock(state.mutex);
    if (granted) {
        state.failures = 0;
    } else {
        state.failures = std::min(state.failures + 1, 30);
        state.lastFailure = Clock::now();
    }
}

CheckResult Check(const std::string& name, const std::string& password, int right,
                  std::string* why) {
    std::vector<detail::StoredUser> users;
    try {
        RequireSodium();
        users = detail::ReadUsers();
    } catch (const UsersFileError& error) {
        if (why != nullptr) {
            *why = error.what();
        }
        return CheckResult::Unavailable;
    }
    if (users.empty()) {
        if (why != nullptr) {
            *why = "no users are set up in " + detail::UsersPlace();
        }
        return CheckResult::Unavailable;
    }
    const auto user = std::find_if(users.begin(), users.end(),
                                   [&](const auto& stored) { return stored.entry.name == name; });
    if (user == users.end() ||
        crypto_pwhash_str_verify(user->hash.c_str(), password.c_str(), password.size()) != 0) {
        return CheckResult::WrongNameOrPassword;
    }
    const auto& rights = user->entry.rights;
    return std::find(rights.begin(), rights.end(), right) != rights.end() ? CheckResult::Granted
                                                                          : CheckResult::NoRight;
}

}  // namespace

CheckResult CheckUser(const std::string& name, const std::string& password, int right,
                      std::string* why) {
    WaitAfterFailures();
    const CheckResult result = Check(name, password, right, why);
    NoteOutcome(result == CheckResult::Granted);
    return result;
}

void AddUser(const std::string& name, const std::vector<int>& rights, const std::string& password) {
    CheckName(name);
    if (password.empty()) {
        throw UsersFileError("a password must not be empty");
    }
    std::vector<int> sorted = rights;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (!sorted.empty() && (sorted.front() < 0 || sorted.back() > 32767)) {
        throw UsersFileError("rights are numbers from 0 to 32767");
    }
    RequireSodium();
    const HashCost cost = ConfiguredHashCost();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.c_str(), password.size(), cost.opsLimit, cost.memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw UsersFileError("not enough memory to hash the password");
    }
    auto users = detail::ReadUsers();
    detail::StoredUser added{UserEntry{name, sorted}, hash};
    const auto existing = std::find_if(
        users.begin(), users.end(), [&](const auto& stored) { return stored.entry.name == name; });
    if (existing != users.end()) {
        *existing = added;
    } else {
        users.push_back(added);
    }
    detail::WriteUsers(users);
}

bool RemoveUser(const std::string& name) {
    auto users = detail::ReadUsers();
    const auto removed = std::remove_if(
        users.begin(), users.end(), [&](const auto& stored) { return stored.entry.name == name; });
    if (removed == users.end()) {
        return false;
    }
    users.erase(removed, users.end());
    detail::WriteUsers(users);
    return true;
}

std::vector<UserEntry> ListUsers() {
    std::vector<UserEntry> entries;
    for (const auto& stored : detail::ReadUsers()) {
        entries.push_back(stored.entry);
    }
    return entries;
}

}  // namespace corvane

// Managing sign-on users: each change reads, changes and rewrites the stored users under one
// lock, so that changes made at the same time all count.
#include "corvane/users.h"

#include <algorithm>

#include "corvane/home.h"
#include "password_hash.h"
#include "users_file.h"
#include "users_store.h"

namespace corvane {
namespace {

// Checks the input for a user, then adds, replaces, removes or lists stored entries. Edits are
// callbacks given to ChangeUsers: they alter the vector in place and return whether they changed
// it. Names are restricted because the users file separates its fields with ':' and its records
// with line ends, without any escaping.
void CheckName(const std::string& name) {
    const bool badCharacter = std::any_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, the bytes of a non-ASCII letter are negative and would pass for
        // control characters without this cast.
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

}  // namespace

void AddUser(const std::string& name, const std::vector<int>& rights, std::string_view password) {
    CheckName(name);
    if (password.empty()) {
        throw UsersFileError("a password must not be empty");
    }
    // Sorted and without duplicates, so {171, 1, 171} is stored as {1, 171} and the range check
    // needs only the two ends. An empty list is allowed: a user without rights.
    std::vector<int> sorted = rights;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (!sorted.empty() && (sorted.front() < 0 || sorted.back() > 32767)) {
        throw UsersFileError("rights are numbers from 0 to 32767");
    }
    // Hashing takes long: done before the lock, so other changes need not wait for it.
    const detail::StoredUser added{UserEntry{name, sorted}, detail::HashPassword(password)};
    detail::ChangeUsers([&](std::vector<detail::StoredUser>& users) {
        // The name is the key. Adding a name that exists replaces its rights and hash and keeps
        // its place in the list; a new name goes to the end.
        const auto existing = std::find_if(users.begin(), users.end(), [&](const auto& stored) {
            return stored.entry.name == name;
        });
        if (existing != users.end()) {
            *existing = added;
        } else {
            users.push_back(added);
        }
        return true;
    });
}

bool RemoveUser(const std::string& name) {
    return detail::ChangeUsers([&](std::vector<detail::StoredUser>& users) {
        const auto removed = std::remove_if(users.begin(), users.end(), [&](const auto& stored) {
            return stored.entry.name == name;
        });
        // Nothing matched, so the list is as it was and the caller learns that no such user
        // existed.
        if (removed == users.end()) {
            return false;
        }
        users.erase(removed, users.end());
        return true;
    });
}

std::vector<UserEntry> ListUsers() {
    detail::RequireSodium();
    std::vector<UserEntry> entries;
    for (const auto& stored : detail::ReadUsers()) {
        // Only the entry is copied, so the hash does not reach the caller. A malformed hash marks
        // its user as damaged instead of failing the whole list.
        entries.push_back(stored.entry);
        entries.back().damaged = !detail::WellFormedHash(stored.hash);
    }
    return entries;
}

}  // namespace corvane

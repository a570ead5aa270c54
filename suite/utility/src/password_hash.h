// Argon2id password hashes through libsodium: the configured cost, hashing, the check of a
// stored hash's form, and the stand-in hash that an unknown name is checked against.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "users_file.h"

namespace corvane::detail {

// Starts libsodium. Throws UsersFileError when it cannot start.
void RequireSodium();

// The hash of password at the cost [SIGNON] HashCost. Throws UsersFileError when there is
// not enough memory.
std::string HashPassword(std::string_view password);

// True when hash is an Argon2 string that libsodium can check a password against.
bool WellFormedHash(const std::string& hash);

// A hash that no password matches and that costs as much to check as the first well-formed
// hash of users (or, when there is none, a hash of the configured cost), so that a name that
// is not in the file takes as long to refuse as a wrong password.
std::string StandInHash(const std::vector<StoredUser>& users);

}  // namespace corvane::detail

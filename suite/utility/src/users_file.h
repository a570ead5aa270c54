// Reading and writing the users file of sign-on, for the users and sign-on units.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/users.h"

namespace corvane::detail {

struct StoredUser {
    UserEntry entry;
    std::string hash;  // libsodium's Argon2id string
};

// An edit of the stored users; true when it changed them.
using UsersChange = std::function<bool(std::vector<StoredUser>&)>;

// The users of the file at path, in file order; empty when it does not exist. Throws
// UsersFileError when it cannot be read, is not a regular file of this user, may be read or
// written by group or others, or holds a malformed line.
std::vector<StoredUser> ReadUsersFile(const std::string& path);

// The users of content, the text of the file at path (named in errors). Throws
// UsersFileError for a malformed line.
std::vector<StoredUser> ParseUsersFile(const std::string& path, std::string_view content);

// Replaces the file at path with users, atomically, mode 0600, creating its folder (0700).
// Throws UsersFileError.
void WriteUsersFile(const std::string& path, const std::vector<StoredUser>& users);

}  // namespace corvane::detail

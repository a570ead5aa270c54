// Where the sign-on users are kept: the users file of the suite's folder, or, when DataPath
// names a practice on a server (a postgresql:// URI), that server's users table, so that a
// user added at one workstation signs on at every other.
#pragma once

#include <string>
#include <vector>

#include "users_file.h"

namespace corvane::detail {

// The stored users, in their order; empty when none are kept yet. Throws UsersFileError.
std::vector<StoredUser> ReadUsers();

// Replaces the stored users with `users`, all of them or none. Throws UsersFileError.
void WriteUsers(const std::vector<StoredUser>& users);

// Where the users are kept, for messages: the file's path, or "the practice server".
std::string UsersPlace();

}  // namespace corvane::detail

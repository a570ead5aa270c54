// The sign-on users on the practice's server: the table daybrook_users (name, rights, hash),
// which only the role that made it (the suite's) may read: no one else is granted anything.
#pragma once

#include <string>
#include <vector>

#include "users_file.h"

namespace corvane::detail {

// The users of the server at `uri`, by name; empty when it keeps none yet. Throws
// UsersFileError naming the server's refusal; a URI with a password is refused unused.
std::vector<StoredUser> ReadServerUsers(const std::string& uri);

// Replaces the server's users in one transaction, making the table when missing. Throws
// UsersFileError.
void WriteServerUsers(const std::string& uri, const std::vector<StoredUser>& users);

}  // namespace corvane::detail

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

// Changes the server's users in one transaction that holds one lock from the read to the
// rewrite (so that workstations changing them at once all count), making the table
// when missing. Returns what `change` returned. Throws UsersFileError.
bool ChangeServerUsers(const std::string& uri, const UsersChange& change);

}  // namespace corvane::detail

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

// Changes the stored users: `change` edits the list as it is stored now and says whether it
// changed it; the list is then rewritten, all of it or none. Read, change and rewrite hold
// one lock (the users file's lock file; on a server, a lock of the server), so that
// changes made at the same time, from any workstation, all count. Returns what `change`
// returned. Throws UsersFileError.
bool ChangeUsers(const UsersChange& change);

// Where the users are kept, for messages: the file's path, or "the practice server".
std::string UsersPlace();

}  // namespace corvane::detail

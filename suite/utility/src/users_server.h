// The sign-on users on the practice's server: the table daybrook_users (name, rights, hash)
// and the failed sign-ons in a row per name (daybrook_signon_failures), which only the role
// that made them (the suite's) may read: no one else is granted anything.
#pragma once

#include <string>
#include <vector>

#include "server_link.h"
#include "users_file.h"

namespace corvane::detail {

// The users of the server at `uri`, by name; empty when it keeps none yet. Throws
// UsersFileError naming the server's refusal; a URI with a password is refused unused.
std::vector<StoredUser> ReadServerUsers(const std::string& uri);

// Changes the server's users in one transaction that holds one lock from the read to the
// rewrite (so that workstations changing them at once all count), making the table
// when missing. Returns what `change` returned. Throws UsersFileError.
bool ChangeServerUsers(const std::string& uri, const UsersChange& change);

// A connection for the users' tables. Throws UsersFileError naming the server's refusal.
ServerLink ConnectForUsers(const std::string& uri);

// Inside the caller's transaction: waits for the lock that changes of the users take turns
// under, and makes the users' tables (daybrook_users, daybrook_signon_failures) where they
// are missing, granted to no other role. Throws ServerFailure.
void MakeServerUserTables(ServerLink& server);

}  // namespace corvane::detail

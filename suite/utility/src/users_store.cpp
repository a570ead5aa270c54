// The users' place by DataPath: the users file, or the practice server's table.
#include "users_store.h"

#include "corvane/home.h"
#include "locked_file.h"
#include "server_link.h"
#include "users_server.h"

namespace corvane::detail {
namespace {

// An empty string stands for no practice server, so callers test empty() to choose between the
// server's table and the users file.
std::string ServerUri() {
    return PracticeServerUri().value_or("");
}

}  // namespace

std::vector<StoredUser> ReadUsers() {
    const std::string uri = ServerUri();
    return uri.empty() ? ReadUsersFile(UsersFilePath()) : ReadServerUsers(uri);
}

bool ChangeUsers(const UsersChange& change) {
    const std::string uri = ServerUri();
    if (!uri.empty()) {
        return ChangeServerUsers(uri, change);
    }
    const std::string path = UsersFilePath();
    // Taken before the read and held until the function returns, so the list that `change` edits
    // cannot go stale before the rewrite.
    const LockedFile lock(path + ".lock");
    std::vector<StoredUser> users = ReadUsersFile(path);
    // A false answer leaves the file unwritten, whatever `change` did to the list in memory.
    if (!change(users)) {
        return false;
    }
    WriteUsersFile(path, users);
    return true;
}

std::string UsersPlace() {
    return ServerUri().empty() ? UsersFilePath() : "the practice server";
}

}  // namespace corvane::detail

// The users' place by DataPath: the users file, or the practice server's table.
#include "users_store.h"

#include "corvane/home.h"
#include "server_link.h"
#include "users_server.h"

namespace corvane::detail {
namespace {

std::string ServerUri() {
    return PracticeServerUri().value_or("");
}

}  // namespace

std::vector<StoredUser> ReadUsers() {
    const std::string uri = ServerUri();
    return uri.empty() ? ReadUsersFile(UsersFilePath()) : ReadServerUsers(uri);
}

void WriteUsers(const std::vector<StoredUser>& users) {
    const std::string uri = ServerUri();
    if (uri.empty()) {
        WriteUsersFile(UsersFilePath(), users);
    } else {
        WriteServerUsers(uri, users);
    }
}

std::string UsersPlace() {
    return ServerUri().empty() ? UsersFilePath() : "the practice server";
}

}  // namespace corvane::detail

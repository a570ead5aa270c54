// Users on the server: one connection per call (sign-on and the users command are rare),
// the rights as text "1,171", the whole list read and replaced under one lock.
#include "users_server.h"

#include <sstream>

#include "server_link.h"

namespace corvane::detail {
namespace {

constexpr const char* kMakeTables[] = {
    "CREATE TABLE IF NOT EXISTS daybrook_users (name text PRIMARY KEY, rights text NOT NULL, "
    "hash text NOT NULL, place integer NOT NULL)",
    "REVOKE ALL ON daybrook_users FROM PUBLIC",
    "CREATE TABLE IF NOT EXISTS daybrook_signon_failures (name text PRIMARY KEY, "
    "failures integer NOT NULL, last_failure_ms bigint NOT NULL)",
    "REVOKE ALL ON daybrook_signon_failures FROM PUBLIC"};
// A transaction's advisory lock of one 64-bit key (the engine's record locks and holds use
// two 32-bit keys, another space), let go when the transaction ends.
constexpr const char* kOneChangeAtATime = "SELECT pg_advisory_xact_lock(7310582917470364467)";

[[noreturn]] void Fail(const std::string& why) {
    throw UsersFileError("the users on the practice server: " + why);
}

std::vector<int> RightsOf(const std::string& text) {
    std::vector<int> rights;
    std::istringstream in(text);
    for (std::string right; std::getline(in, right, ',');) {
        rights.push_back(std::stoi(right));
    }
    return rights;
}

std::string RightsText(const std::vector<int>& rights) {
    std::string text;
    for (const int right : rights) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(right);
    }
    return text;
}

// The users of the table, in their order. Throws ServerFailure, or std::logic_error for
// rights that are not numbers.
std::vector<StoredUser> UsersOf(ServerLink& server) {
    auto r = server.Run("SELECT name, rights, hash FROM daybrook_users ORDER BY place");
    std::vector<StoredUser> users;
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        users.push_back(StoredUser{
            UserEntry{PQgetvalue(r.get(), row, 0), RightsOf(PQgetvalue(r.get(), row, 1))},
            PQgetvalue(r.get(), row, 2)});
    }
    return users;
}

}  // namespace

ServerLink ConnectForUsers(const std::string& uri) {
    try {
        return ServerLink(uri);
    } catch (const ServerFailure& e) {
        Fail(e.what());
    }
}

void MakeServerUserTables(ServerLink& server) {
    // One change at a time from before the tables are made: making one and revoking its
    // rights at once in two sessions would fail ("tuple concurrently updated").
    server.Run(kOneChangeAtATime);
    for (const char* sql : kMakeTables) {
        server.Run(sql);
    }
}

std::vector<StoredUser> ReadServerUsers(const std::string& uri) {
    try {
        ServerLink server(uri);
        auto exists = server.Run("SELECT to_regclass('daybrook_users') IS NOT NULL");
        if (std::string_view(PQgetvalue(exists.get(), 0, 0)) != "t") {
            return {};
        }
        return UsersOf(server);
    } catch (const ServerFailure& e) {
        Fail(e.what());
    } catch (const std::logic_error&) {
        Fail("the rights of a user are not numbers");
    }
}

bool ChangeServerUsers(const std::string& uri, const UsersChange& change) {
    try {
        ServerLink server(uri);
        server.Run("BEGIN");
        MakeServerUserTables(server);
        std::vector<StoredUser> users = UsersOf(server);
        if (!change(users)) {
            server.Run("ROLLBACK");
            return false;
        }
        server.Run("DELETE FROM daybrook_users");
        for (size_t i = 0; i < users.size(); ++i) {
            server.Run("INSERT INTO daybrook_users VALUES ($1, $2, $3, $4)",
                       {users[i].entry.name, RightsText(users[i].entry.rights), users[i].hash,
                        std::to_string(i)});
        }
        server.Run("COMMIT");
        return true;
    } catch (const ServerFailure& e) {
        Fail(e.what());
    } catch (const std::logic_error&) {
        Fail("the rights of a user are not numbers");
    }
}

}  // namespace corvane::detail

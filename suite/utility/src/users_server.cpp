// Users on the server over libpq: one connection per call (sign-on and the users command
// are rare), the rights as text "1,171", the whole list replaced under a table lock.
#include "users_server.h"

#include <libpq-fe.h>

#include <memory>
#include <sstream>

namespace corvane::detail {
namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

constexpr const char* kMakeTable =
    "CREATE TABLE IF NOT EXISTS daybrook_users (name text PRIMARY KEY, rights text NOT NULL, "
    "hash text NOT NULL, place integer NOT NULL)";
constexpr const char* kNoOneElse = "REVOKE ALL ON daybrook_users FROM PUBLIC";

[[noreturn]] void Fail(const std::string& why) {
    throw UsersFileError("the users on the practice server: " + why);
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

bool HasPassword(const std::string& uri) {
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), nullptr);
    bool found = false;
    for (const PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o) {
        found |= std::string_view(o->keyword) == "password" && o->val != nullptr && *o->val != 0;
    }
    PQconninfoFree(options);
    return found;
}

Connection Connect(const std::string& uri) {
    if (HasPassword(uri)) {
        Fail("the database URI holds a password, which is refused");
    }
    Connection conn(PQconnectdb(uri.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        Fail(Trimmed(PQerrorMessage(conn.get())));
    }
    return conn;
}

Result Run(PGconn* conn, const std::string& sql, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    for (const std::string& p : params) {
        values.push_back(p.c_str());
    }
    Result r(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                          values.data(), nullptr, nullptr, 0),
             &PQclear);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        Fail(Trimmed(PQerrorMessage(conn)));
    }
    return r;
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
        text += (text.empty() ? "" : ",") + std::to_string(right);
    }
    return text;
}

}  // namespace

bool IsServerPath(const std::string& dataPath) {
    return dataPath.starts_with("postgresql://") || dataPath.starts_with("postgres://");
}

std::vector<StoredUser> ReadServerUsers(const std::string& uri) {
    Connection conn = Connect(uri);
    Result exists = Run(conn.get(), "SELECT to_regclass('daybrook_users') IS NOT NULL");
    if (std::string_view(PQgetvalue(exists.get(), 0, 0)) != "t") {
        return {};
    }
    Result r = Run(conn.get(), "SELECT name, rights, hash FROM daybrook_users ORDER BY place");
    std::vector<StoredUser> users;
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        try {
            users.push_back(StoredUser{
                UserEntry{PQgetvalue(r.get(), row, 0), RightsOf(PQgetvalue(r.get(), row, 1))},
                PQgetvalue(r.get(), row, 2)});
        } catch (const std::exception&) {
            Fail("the rights of a user are not numbers");
        }
    }
    return users;
}

void WriteServerUsers(const std::string& uri, const std::vector<StoredUser>& users) {
    Connection conn = Connect(uri);
    Run(conn.get(), "BEGIN");
    Run(conn.get(), kMakeTable);
    Run(conn.get(), kNoOneElse);
    Run(conn.get(), "LOCK TABLE daybrook_users IN EXCLUSIVE MODE");
    Run(conn.get(), "DELETE FROM daybrook_users");
    for (size_t i = 0; i < users.size(); ++i) {
        Run(conn.get(), "INSERT INTO daybrook_users VALUES ($1, $2, $3, $4)",
            {users[i].entry.name, RightsText(users[i].entry.rights), users[i].hash,
             std::to_string(i)});
    }
    Run(conn.get(), "COMMIT");
}

}  // namespace corvane::detail

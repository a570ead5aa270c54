// The failure count in the server's table, one row per name.
#include "signon_failures_server.h"

#include <cstdlib>

#include "corvane/users.h"
#include "users_server.h"

namespace corvane::detail {
namespace {

// Keeps one transaction open from the constructor to Store, so reading the count, checking the
// password and rewriting the count happen under one row lock. The constructor sees to the table
// and the row before it locks and loads; a ServerFailure on the way leaves through Fail as
// UsersFileError.
[[noreturn]] void Fail(const std::string& why) {
    throw UsersFileError("the sign-on failures on the practice server: " + why);
}

}  // namespace

ServerSignOnFailures::ServerSignOnFailures(const std::string& uri, const std::string& name)
    : server_(ConnectForUsers(uri)), name_(name) {
    try {
        server_.Run("BEGIN");
        // to_regclass gives null for a missing table, where selecting from it would raise an error
        // and abort the transaction.
        auto exists = server_.Run("SELECT to_regclass('daybrook_signon_failures') IS NOT NULL");
        if (std::string_view(PQgetvalue(exists.get(), 0, 0)) != "t") {
            MakeServerUserTables(server_);
        }
        // FOR UPDATE locks only rows that exist, so a new name gets its zero row first; an
        // existing count is left alone.
        server_.Run("INSERT INTO daybrook_signon_failures VALUES ($1, 0, 0) ON CONFLICT DO NOTHING",
                    {name_});
        auto row = server_.Run(
            "SELECT failures, last_failure_ms FROM daybrook_signon_failures WHERE name = $1 "
            "FOR UPDATE",
            {name_});
        Load(std::atoll(PQgetvalue(row.get(), 0, 0)), std::atoll(PQgetvalue(row.get(), 0, 1)));
    } catch (const ServerFailure& e) {
        Fail(e.what());
    }
}

void ServerSignOnFailures::Store(int failures, std::int64_t lastFailureMs) {
    try {
        server_.Run(
            "UPDATE daybrook_signon_failures SET failures = $2, last_failure_ms = $3 "
            "WHERE name = $1",
            {name_, std::to_string(failures), std::to_string(lastFailureMs)});
        // Releases the row lock, so one object serves one Note.
        server_.Run("COMMIT");
    } catch (const ServerFailure& e) {
        Fail(e.what());
    }
}

}  // namespace corvane::detail

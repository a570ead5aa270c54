// The utility library's connection to the practice server: statements over the suite's one
// connect, each answer awaited within the profile's limit.
#include "server_link.h"

#include <algorithm>

#include "corvane/profile.h"

namespace corvane::detail {

// Gives the library one waiting call per SQL statement over libpq. PracticeServerUri tells whether
// there is a server to talk to, and ServerAnswerLimit fixes the wait that a ServerLink keeps from
// its construction for the connect and the statements alike. Failures to connect, to send, to
// answer in time or to succeed all reach the caller as ServerFailure.
std::optional<std::string> PracticeServerUri() {
    const std::string dataPath = ProfileValue("GENERAL", "DataPath").value_or("");
    if (server_uri::IsServerUri(dataPath)) {
        return dataPath;
    }
    return std::nullopt;
}

// A setting of 5 gives 5000 ms; 90000 is cut to one day, 86400 seconds, before the multiplication.
server_uri::Milliseconds ServerAnswerLimit() {
    const long seconds = ProfileInt("GENERAL", "ServerTimeout", 0);
    return seconds > 0 ? server_uri::Milliseconds(1000 * std::min(seconds, 86400L))
                       : server_uri::kDefaultAnswerLimit;
}

ServerLink::ServerLink(const std::string& uri) : limit_(ServerAnswerLimit()) {
    try {
        conn_ = server_uri::Connect(uri, limit_);
    } catch (const server_uri::Refused& e) {
        throw ServerFailure(e.what());
    }
    // Needs the open connection, so it comes last. PostgreSQL reads the bare number as
    // milliseconds: a limit of 1000 gives 500. A zero would switch the lock limit off.
    Run("SET lock_timeout = " + std::to_string(limit_.count() / 2));
}

ServerLink::Result ServerLink::Run(const std::string& sql, const std::vector<std::string>& params) {
    // Borrowed pointers: params must stay unchanged until libpq has taken the statement.
    std::vector<const char*> values;
    for (const std::string& p : params) {
        values.push_back(p.c_str());
    }
    try {
        if (PQsendQueryParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                              values.data(), nullptr, nullptr, 0) != 1) {
            throw ServerFailure(server_uri::StatementFailure(conn_.get(), nullptr, "a statement"));
        }
        Result r = server_uri::AwaitLast(conn_.get(), limit_);
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw ServerFailure(server_uri::StatementFailure(conn_.get(), r.get(), "a statement"));
        }
        return r;
    } catch (const server_uri::NoAnswer& e) {
        throw ServerFailure(e.what());
    }
}

}  // namespace corvane::detail

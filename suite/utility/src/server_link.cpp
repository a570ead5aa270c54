// The utility library's connection to the practice server: statements over the suite's one
// connect.
#include "server_link.h"

#include "corvane/profile.h"
#include "server_uri/server_uri.h"

namespace corvane::detail {

std::optional<std::string> PracticeServerUri() {
    const std::string dataPath = ProfileValue("GENERAL", "DataPath").value_or("");
    if (server_uri::IsServerUri(dataPath)) {
        return dataPath;
    }
    return std::nullopt;
}

ServerLink::ServerLink(const std::string& uri) {
    try {
        conn_ = server_uri::Connect(uri);
    } catch (const server_uri::Refused& e) {
        throw ServerFailure(e.what());
    }
}

ServerLink::Result ServerLink::Run(const std::string& sql, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const std::string& p : params) {
        values.push_back(p.c_str());
    }
    Result r(PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                          values.data(), nullptr, nullptr, 0),
             &PQclear);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw ServerFailure(server_uri::MessageOf(conn_.get()));
    }
    return r;
}

}  // namespace corvane::detail

// A short connection to the practice's server for the utility library's own tables (the
// sign-on users, the audit trail): DataPath as a postgresql:// URI, libpq underneath.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server_uri/server_uri.h"

namespace corvane::detail {

// Thrown by ServerLink: the server's refusal or error message.
class ServerFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The practice server's URI when DataPath names one (a postgresql:// or postgres:// URI);
// nothing for a folder.
std::optional<std::string> PracticeServerUri();

class ServerLink {
  public:
    // Connects to `uri`; a URI that holds a password is refused before any connection.
    // Throws ServerFailure.
    explicit ServerLink(const std::string& uri);

    using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;
    // Runs one statement with text parameters; its result. Throws ServerFailure.
    Result Run(const std::string& sql, const std::vector<std::string>& params = {});

  private:
    server_uri::Connection conn_;
};

}  // namespace corvane::detail

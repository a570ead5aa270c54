// A short connection to the practice's server for the utility library's own tables (the
// sign-on users, the audit trail): DataPath as a postgresql:// URI, libpq underneath, every
// wait bounded by [GENERAL] ServerTimeout of the profile.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server_uri/server_uri.h"

namespace corvane::detail {

// Thrown by ServerLink: one sentence on what failed, at which server, and what to do.
class ServerFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The practice server's URI when DataPath names one (a postgresql:// or postgres:// URI);
// nothing for a folder.
std::optional<std::string> PracticeServerUri();

// The longest wait for an answer of the server: [GENERAL] ServerTimeout, in seconds (30
// unless the profile names a positive number).
server_uri::Milliseconds ServerAnswerLimit();

class ServerLink {
  public:
    // Connects to `uri`; a URI that holds a password is refused before any connection. Lock
    // waits on the server are bounded by half the answer limit, so that the server's refusal
    // comes before the wait for it ends. Throws ServerFailure.
    explicit ServerLink(const std::string& uri);

    using Result = server_uri::Result;
    // Runs one statement with text parameters; its result. Throws ServerFailure.
    Result Run(const std::string& sql, const std::vector<std::string>& params = {});

  private:
    server_uri::Milliseconds limit_;
    server_uri::Connection conn_;
};

}  // namespace corvane::detail

// A practice server named by a URI: the one check of what DataPath names and the one way the
// suite's libraries open a connection to it, so that a password in a URI is refused the same
// everywhere.
#ifndef SERVER_URI_SERVER_URI_H
#define SERVER_URI_SERVER_URI_H

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "server_uri/server_answers.h"

namespace server_uri {

// Whether `path` names a server (a postgresql:// or postgres:// URI) rather than a folder.
bool IsServerUri(std::string_view path);

// Why no connection was made, in words for the user.
class Refused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ConnectionEnd {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
using Connection = std::unique_ptr<PGconn, ConnectionEnd>;

// Connects to `uri` with the suite's defaults for what it does not name (ConnectWithin). A
// URI that carries a password (in its user part or as an option) is refused before any
// connection is tried: it must never be written where the suite keeps its settings.
// `connecting`, when given, is called just before the connection is tried. Throws Refused,
// with ConnectFailure's sentence when the server refused or did not answer.
Connection Connect(const std::string& uri, Milliseconds answerLimit,
                   void (*connecting)() = nullptr);

}  // namespace server_uri

#endif

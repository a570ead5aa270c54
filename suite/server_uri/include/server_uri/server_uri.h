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

// Connects to `uri`. A URI that carries a password (in its user part or as an option) is
// refused before any connection is tried: it must never be written where the suite keeps
// its settings. `connecting`, when given, is called just before the connection is tried.
// Throws Refused.
Connection Connect(const std::string& uri, void (*connecting)() = nullptr);

// libpq's last message on `conn`, without its line end.
std::string MessageOf(const PGconn* conn);

}  // namespace server_uri

#endif

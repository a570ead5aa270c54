// The password check of a server URI and the connection it names.
#include "server_uri/server_uri.h"

namespace server_uri {
namespace {

// Lets libpq parse the URI, so a password is found both in "user:secret@host" and in
// "?password=secret".
bool HasPassword(const std::string& uri) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
    if (options == nullptr) {
        PQfreemem(error);
        return false;  // libpq refuses it when connecting, with its own message
    }
    bool found = false;
    for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        // val is null for options the URI leaves out; an empty password counts as none.
        found |= std::string_view(o->keyword) == "password" && o->val != nullptr && *o->val != 0;
    }
    PQconninfoFree(options);
    return found;
}

}  // namespace

// Tests only the prefix, case-sensitively, against the two schemes libpq accepts; the rest of the
// URI is not checked here.
bool IsServerUri(std::string_view path) {
    return path.starts_with("postgresql://") || path.starts_with("postgres://");
}

Connection Connect(const std::string& uri, Milliseconds answerLimit, void (*connecting)()) {
    if (HasPassword(uri)) {
        throw Refused(
            "the database URI holds a password, which is refused: use the password file, a "
            "service file or certificate authentication instead");
    }
    // Runs only after the password check has passed, just before the connection attempt; null
    // skips it.
    if (connecting != nullptr) {
        connecting();
    }
    Connection conn(ConnectWithin(uri, answerLimit));
    // The failure text is built while conn still holds the connection, before the throw unwinds
    // it.
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        throw Refused(ConnectFailure(conn.get()));
    }
    return conn;
}

}  // namespace server_uri

// The password check of a server URI and the connection it names.
#include "server_uri/server_uri.h"

namespace server_uri {
namespace {

bool HasPassword(const std::string& uri) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
    if (options == nullptr) {
        PQfreemem(error);
        return false;  // libpq refuses it when connecting, with its own message
    }
    bool found = false;
    for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        found |= std::string_view(o->keyword) == "password" && o->val != nullptr && *o->val != 0;
    }
    PQconninfoFree(options);
    return found;
}

}  // namespace

bool IsServerUri(std::string_view path) {
    return path.starts_with("postgresql://") || path.starts_with("postgres://");
}

Connection Connect(const std::string& uri, void (*connecting)()) {
    if (HasPassword(uri)) {
        throw Refused(
            "the database URI holds a password, which is refused: use the password file, a "
            "service file or certificate authentication instead");
    }
    if (connecting != nullptr) {
        connecting();
    }
    Connection conn(PQconnectdb(uri.c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        throw Refused("cannot connect to the database server: " + MessageOf(conn.get()));
    }
    return conn;
}

std::string MessageOf(const PGconn* conn) {
    std::string text = PQerrorMessage(conn);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

}  // namespace server_uri

// The utility library's connection to the practice server: the password check, statements.
#include "server_link.h"

#include <string_view>

#include "corvane/profile.h"

namespace corvane::detail {
namespace {

// Recognises a PostgreSQL URI in the profile, connects to it through libpq and runs statements
// with parameters. The constructor searches the URI for a password before it connects, and throws
// unless the connection succeeds, so statements run only on an object whose connection was once
// established. Connection and results belong to unique_ptrs, and libpq's error text travels in the
// exceptions without its trailing newline.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

bool HasPassword(const std::string& uri) {
    // A malformed URI parses to null and counts as holding no password; PQconnectdb then reports
    // the error. An empty password counts as none too.
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), nullptr);
    bool found = false;
    for (const PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o) {
        found |= std::string_view(o->keyword) == "password" && o->val != nullptr && *o->val != 0;
    }
    PQconninfoFree(options);
    return found;
}

}  // namespace

std::optional<std::string> PracticeServerUri() {
    const std::string dataPath = ProfileValue("GENERAL", "DataPath").value_or("");
    if (dataPath.starts_with("postgresql://") || dataPath.starts_with("postgres://")) {
        return dataPath;
    }
    return std::nullopt;
}

ServerLink::ServerLink(const std::string& uri) : conn_(nullptr, &PQfinish) {
    if (HasPassword(uri)) {
        throw ServerFailure("the database URI holds a password, which is refused");
    }
    // libpq returns an object even for a failed connection; conn_ owns it, so its message can be
    // read and the throw still frees it.
    conn_.reset(PQconnectdb(uri.c_str()));
    if (PQstatus(conn_.get()) != CONNECTION_OK) {
        throw ServerFailure(Trimmed(PQerrorMessage(conn_.get())));
    }
}

ServerLink::Result ServerLink::Run(const std::string& sql, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const std::string& p : params) {
        // These pointers borrow from params, which outlives the call.
        values.push_back(p.c_str());
    }
    Result r(PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                          values.data(), nullptr, nullptr, 0),
             &PQclear);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw ServerFailure(Trimmed(PQerrorMessage(conn_.get())));
    }
    return r;
}

}  // namespace corvane::detail

// The practice database's CONNECT privilege, as the server's catalog grants it.
#include "pg_access.h"

#include <libpq-fe.h>

#include "qlmdb/server_access.h"

namespace qlmdb {
namespace internal::pg {

std::string OnlyTheSuitesRoleConnects() {
    // The database's name is known only on the server: quoted there by format().
    return "DO $$BEGIN "
           "EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', "
           "current_database()); "
           "EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), "
           "current_user); END$$";
}

}  // namespace internal::pg

std::vector<std::string> ServerAccessWarnings(const std::string& uri) {
    internal::pg::Connection connection(uri);
    internal::pg::Result r = connection.Query(
        "SELECT current_database(), has_database_privilege('public', current_database(), "
        "'CONNECT')");
    if (std::string_view(PQgetvalue(r.get(), 0, 1)) != "t") {
        return {};
    }
    const std::string database = PQgetvalue(r.get(), 0, 0);
    return {"every role of the server may connect to the database " + database +
            ", and so take the suite's holds and record locks: REVOKE CONNECT ON DATABASE " +
            internal::pg::Quoted(database) +
            " FROM PUBLIC, and GRANT CONNECT to each workstation's role"};
}

}  // namespace qlmdb

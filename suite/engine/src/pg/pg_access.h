// The practice database's privileges that the suite sets when it makes a practice.
#ifndef QLMDB_PG_ACCESS_H
#define QLMDB_PG_ACCESS_H

#include <string>

#include "pg_connection.h"

namespace qlmdb::internal::pg {

// The statement that lets only the connected role (the suite's) connect to the database:
// CONNECT and TEMPORARY revoked from PUBLIC, CONNECT granted to the role. It changes nothing
// unless the role owns the database; ServerAccessWarnings says so.
std::string OnlyTheSuitesRoleConnects();

}  // namespace qlmdb::internal::pg

#endif

// For tests: databases on the private PostgreSQL server of the test run, which a ctest
// fixture starts before the tests that need it and stops after them (tests/pg/pg_server.sh).
#pragma once

#include <string>

namespace daybrook::testing {

// A new, empty database on the run's server; its postgresql:// URI (a Unix socket, no
// password). The server's folder is read from the file that $DAYBROOK_PG_STATE names.
// Throws std::runtime_error when there is no server or the database cannot be made.
std::string NewServerDatabase();

// The same server's URI for database `name`, which need not exist.
std::string ServerDatabaseUri(const std::string& name);

// The URI of database `name` over TCP on 127.0.0.1, where the server asks for a password:
// libpq reads it from the password file ServerPasswordFile() (PGPASSFILE).
std::string ServerDatabaseTcpUri(const std::string& name);
std::string ServerPasswordFile();

}  // namespace daybrook::testing

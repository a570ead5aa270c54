// Databases on the test run's private server: each test gets a new one, named after this
// process and a counter, so that tests running at the same time never share one.
#include "tests/support/pg_server.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "tests/support/test_files.h"

namespace daybrook::testing {
namespace {

// Builds connection URIs for the run's server and creates databases on it. The folder named in the
// state file is the root of it all: it holds the port and password files and is the socket's host.
// Both files are read again for each URI, with nothing cached.
std::string ServerFolder() {
    const char* state = std::getenv("DAYBROOK_PG_STATE");
    std::string folder = state != nullptr ? ReadFile(state) : "";
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == ' ')) {
        folder.pop_back();
    }
    if (folder.empty()) {
        throw std::runtime_error("no test server: DAYBROOK_PG_STATE names no server folder");
    }
    return folder;
}

std::string ServerPort() {
    std::string port = ReadFile(ServerFolder() + "/port");
    while (!port.empty() && (port.back() == '\n' || port.back() == ' ')) {
        port.pop_back();
    }
    return port;
}

}  // namespace

std::string ServerDatabaseUri(const std::string& name) {
    // The host part is left empty and the folder given as a parameter, because libpq takes a host
    // that starts with a slash as a socket directory.
    return "postgresql:///" + name + "?host=" + ServerFolder() + "&port=" + ServerPort() +
           "&user=daybrook";
}

std::string ServerDatabaseTcpUri(const std::string& name) {
    return "postgresql://127.0.0.1:" + ServerPort() + "/" + name + "?user=daybrook";
}

std::string ServerPasswordFile() {
    return ServerFolder() + "/pgpass";
}

std::string NewServerDatabase() {
    static std::atomic<unsigned> made{0};
    std::string name = "t";
    // The first database of process 4242 is t4242_1. Such names need no quoting in the SQL below.
    name += std::to_string(::getpid()) + "_" + std::to_string(++made);
    // CREATE DATABASE has to be sent from a connection to a database that exists already.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(
        PQconnectdb(ServerDatabaseUri("postgres").c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        throw std::runtime_error(std::string("test server: ") + PQerrorMessage(conn.get()));
    }
    // template0 normally accepts no connections, so no other session can block the copy by using
    // it.
    std::unique_ptr<PGresult, decltype(&PQclear)> r(
        PQexec(conn.get(), ("CREATE DATABASE " + name + " TEMPLATE template0").c_str()), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        throw std::runtime_error(std::string("test server: ") + PQerrorMessage(conn.get()));
    }
    return ServerDatabaseUri(name);
}

}  // namespace daybrook::testing

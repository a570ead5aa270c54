// For tests: databases on the private PostgreSQL server of the test run, which a ctest
// fixture starts before the tests that need it and stops after them (tests/pg/pg_server.sh),
// and servers of one test's own, for what must not touch the run's server (TLS, a server
// that stops answering).
#pragma once

#include <string>

namespace daybrook::testing {

// A new, empty database on the run's server; its postgresql:// URI (a Unix socket, no
// password). The server's folder is read from the file that $DAYBROOK_PG_STATE names.
// Throws std::runtime_error when there is no server or the database cannot be made.
std::string NewServerDatabase();

// The same server's URI for database `name`, which need not exist.
std::string ServerDatabaseUri(const std::string& name);

// The URI of database `name` over TCP, where the server asks for a password: libpq reads it
// from the password file ServerPasswordFile() (PGPASSFILE). `where` holds the host part of
// the URI's options, such as "host=practice-server&hostaddr=127.0.0.1".
std::string ServerDatabaseTcpUri(const std::string& name,
                                 const std::string& where = "host=127.0.0.1");
std::string ServerPasswordFile();

// A server of the test's own, made as the run's is: a Unix socket without a password, TCP on
// 127.0.0.1 with the password in PasswordFile(), TLS with tlsFolder's server.crt and
// server.key when tlsFolder is given. A keeper process thaws and stops it when the object
// goes, or when the test process dies in any way. Throws std::runtime_error when it does not
// start.
class OwnServer {
  public:
    explicit OwnServer(const std::string& tlsFolder = "");
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    // A new, empty database; its URI by the Unix socket.
    std::string NewDatabase();
    // Database `name` over TCP, as ServerDatabaseTcpUri.
    std::string TcpUri(const std::string& name, const std::string& where = "host=127.0.0.1") const;
    std::string PasswordFile() const;

    // Stops every process of the server (SIGSTOP), so that it answers nothing, until Thaw.
    void Freeze();
    void Thaw();
    // Stops the server at once, as a power cut would (no checkpoint, every connection cut),
    // and starts it again as it was.
    void Crash();
    void Restart();

  private:
    // Lets the keeper thaw and stop the server, and waits until it has.
    void Release();

    std::string state_;
    std::string folder_;
    int control_ = -1;  // the keeper's standard input: it acts when this closes
    int done_ = -1;     // its standard output: ends when it has
};

}  // namespace daybrook::testing

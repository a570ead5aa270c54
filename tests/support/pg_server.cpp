// Databases on the test run's private server: each test gets a new one, named after this
// process and a counter, so that tests running at the same time never share one. A test's own
// server is the same script's, with a keeper that ends it whatever becomes of the test.
#include "tests/support/pg_server.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace daybrook::testing {
namespace {

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::string RunServerFolder() {
    const char* state = std::getenv("DAYBROOK_PG_STATE");
    std::string folder = state != nullptr ? Trimmed(ReadFile(state)) : "";
    if (folder.empty()) {
        throw std::runtime_error("no test server: DAYBROOK_PG_STATE names no server folder");
    }
    return folder;
}

std::string PortIn(const std::string& folder) {
    return Trimmed(ReadFile(folder + "/port"));
}

std::string UriIn(const std::string& folder, const std::string& name, const std::string& where) {
    return "postgresql:///" + name + "?" + where + "&port=" + PortIn(folder) + "&user=daybrook";
}

std::string SocketUriIn(const std::string& folder, const std::string& name) {
    return UriIn(folder, name, "host=" + folder);
}

// Makes a new database on the server of `folder`; its URI by the socket.
std::string NewDatabaseIn(const std::string& folder) {
    static std::atomic<unsigned> made{0};
    std::string name = "t";
    name += std::to_string(::getpid()) + "_" + std::to_string(++made);
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(
        PQconnectdb(SocketUriIn(folder, "postgres").c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        throw std::runtime_error(std::string("test server: ") + PQerrorMessage(conn.get()));
    }
    std::unique_ptr<PGresult, decltype(&PQclear)> r(
        PQexec(conn.get(), ("CREATE DATABASE " + name + " TEMPLATE template0").c_str()), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        throw std::runtime_error(std::string("test server: ") + PQerrorMessage(conn.get()));
    }
    return SocketUriIn(folder, name);
}

std::string Script() {
    return SourceFolder() + "/tests/pg/pg_server.sh";
}

void RunScript(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"/bin/bash", Script()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ProcessResult r = RunProcess(argv);
    if (r.status != 0) {
        throw std::runtime_error("test server " + arguments[0] + ": " + r.out + r.err);
    }
}

}  // namespace

std::string ServerDatabaseUri(const std::string& name) {
    return SocketUriIn(RunServerFolder(), name);
}

std::string ServerDatabaseTcpUri(const std::string& name, const std::string& where) {
    return UriIn(RunServerFolder(), name, where);
}

std::string ServerPasswordFile() {
    return RunServerFolder() + "/pgpass";
}

std::string NewServerDatabase() {
    return NewDatabaseIn(RunServerFolder());
}

OwnServer::OwnServer(const std::string& tlsFolder) {
    char state[] = "/tmp/daybrook-own-pg.XXXXXX";
    const int fd = mkstemp(state);
    if (fd < 0) {
        throw std::runtime_error("cannot make a state file for a test server");
    }
    close(fd);
    unlink(state);  // the script writes it when the server is made
    state_ = state;
    // The keeper first, so that even a start cut short is stopped. It runs in a session of
    // its own under init, so that a timeout that kills the test's processes spares it; it
    // reads the end of `control`, and `done` ends when it has finished.
    int control[2], done[2];
    if (pipe2(control, O_CLOEXEC) != 0 || pipe2(done, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes for a test server's keeper");
    }
    const std::string script = Script();
    const pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            setsid();
            dup2(control[0], 0);
            dup2(done[1], 1);
            execl("/bin/bash", "bash", script.c_str(), "keep", state_.c_str(),
                  static_cast<char*>(nullptr));
        }
        _exit(0);
    }
    close(control[0]);
    close(done[1]);
    control_ = control[1];
    done_ = done[0];
    if (child < 0) {
        Release();
        throw std::runtime_error("cannot start a test server's keeper");
    }
    waitpid(child, nullptr, 0);
    std::vector<std::string> start = {"start", state_};
    if (!tlsFolder.empty()) {
        start.push_back(tlsFolder);
    }
    try {
        RunScript(start);
        folder_ = Trimmed(ReadFile(state_));
    } catch (...) {
        Release();
        throw;
    }
}

OwnServer::~OwnServer() {
    Release();
}

void OwnServer::Release() {
    close(control_);
    char sink[256];
    for (;;) {
        const ssize_t got = read(done_, sink, sizeof sink);
        if (got == 0 || (got < 0 && errno != EINTR)) {
            break;
        }
    }
    close(done_);
}

std::string OwnServer::NewDatabase() {
    return NewDatabaseIn(folder_);
}

std::string OwnServer::TcpUri(const std::string& name, const std::string& where) const {
    return UriIn(folder_, name, where);
}

std::string OwnServer::PasswordFile() const {
    return folder_ + "/pgpass";
}

void OwnServer::Freeze() {
    RunScript({"freeze", state_});
}

void OwnServer::Thaw() {
    RunScript({"thaw", state_});
}

void OwnServer::Crash() {
    RunScript({"crash", state_});
}

void OwnServer::Restart() {
    RunScript({"restart", state_});
}

}  // namespace daybrook::testing

// The suite's connection defaults, the bounded waits on the socket, and the sentences.
#include "server_uri/server_answers.h"

#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace server_uri {
namespace {

using Clock = std::chrono::steady_clock;

// Keepalives find a server that is gone while the connection is idle: after 10 s of silence,
// 3 probes 5 s apart.
constexpr const char* kKeepalives[][2] = {{"keepalives", "1"},
                                          {"keepalives_idle", "10"},
                                          {"keepalives_interval", "5"},
                                          {"keepalives_count", "3"}};

// A URI's option as the URI gives it, else as the environment does; "" when neither.
struct Options {
    explicit Options(const std::string& uri) : parsed(PQconninfoParse(uri.c_str(), nullptr)) {}
    ~Options() { PQconninfoFree(parsed); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    std::string Get(std::string_view keyword, const char* variable) const {
        for (const PQconninfoOption* o = parsed; o != nullptr && o->keyword != nullptr; ++o) {
            if (keyword == o->keyword && o->val != nullptr && *o->val != 0) {
                return o->val;
            }
        }
        const char* fromEnvironment = std::getenv(variable);
        return fromEnvironment != nullptr ? fromEnvironment : "";
    }
    PQconninfoOption* parsed;
};

std::vector<std::string> ListOf(const std::string& text) {
    std::vector<std::string> items;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        items.push_back(text.substr(from, comma - from));
        if (comma == std::string::npos) {
            return items;
        }
        from = comma + 1;
    }
}

bool IsLoopback(const std::string& name) {
    if (name == "localhost") {
        return true;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, name.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// Whether one host of the URI is reached over TCP off this machine: TLS verifies the name
// the URI gives, so a name other than localhost is off the machine even when its hostaddr is
// a loopback address.
bool OffThisMachine(const std::string& host, const std::string& hostaddr) {
    const bool socketPath = !host.empty() && (host[0] == '/' || host[0] == '@');
    if (host.empty() || socketPath) {
        return !hostaddr.empty() && !IsLoopback(hostaddr);
    }
    return !IsLoopback(host);
}

std::string Printable(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return text;
}

// libpq's words without their level, their line ends and the server's address (Where says
// it), in one line.
std::string Cleaned(std::string text) {
    for (const char* level : {"FATAL:  ", "ERROR:  ", "FATAL: ", "ERROR: "}) {
        for (std::size_t at; (at = text.find(level)) != std::string::npos;) {
            text.erase(at, std::string_view(level).size());
        }
    }
    const std::size_t failed = text.rfind(" failed: ");
    if (text.starts_with("connection to server") && failed != std::string::npos) {
        text.erase(0, failed + 9);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    for (std::size_t at; (at = text.find('\n')) != std::string::npos;) {
        text.replace(at, 1, "; ");
    }
    return Printable(text);
}

bool Says(const std::string& text, std::string_view words) {
    return text.find(words) != std::string::npos;
}

// What the user can do about a connection that failed with libpq's `message`.
std::string AdviceFor(const std::string& message) {
    if (Says(message, "does not support SSL") || Says(message, "SSL was required")) {
        return "a server off this machine must offer TLS: turn ssl on at the server, or name "
               "the sslmode the practice's network allows in the URI";
    }
    if (Says(message, "certificate") || Says(message, "SSL")) {
        return "give the CA that signed the server's certificate as sslrootcert in the URI (or "
               "in ~/.postgresql/root.crt), and name the server as its certificate does";
    }
    if (Says(message, "timeout expired")) {
        return "the server did not answer: check that it runs and that the network reaches it";
    }
    if (Says(message, "CONNECT privilege")) {
        return "the practice lets only the suite's roles connect: have CONNECT granted to this "
               "workstation's role";
    }
    if (Says(message, "password") || Says(message, "authentication")) {
        return "check the role in the URI and its password file, service file or certificate";
    }
    return "check that the server runs and that the URI names it";
}

// A connection waits as long as an answer, up to the default, and at least libpq's least.
int ConnectSeconds(Milliseconds answerLimit) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(answerLimit).count();
    return static_cast<int>(std::clamp<long long>(seconds, 2, kDefaultConnectSeconds));
}

// Waits until the socket is ready for `events` or `until` passes; false when it passed.
bool Ready(PGconn* conn, short events, Clock::time_point until) {
    const int fd = PQsocket(conn);
    if (fd < 0) {
        return true;  // libpq reports the broken connection itself
    }
    for (;;) {
        const auto left = std::chrono::ceil<Milliseconds>(until - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd watch{fd, events, 0};
        const int n = poll(&watch, 1, static_cast<int>(left));
        if (n > 0) {
            return true;
        }
        if (n < 0 && errno != EINTR) {
            return true;
        }
    }
}

[[noreturn]] void NotAnswered(PGconn* conn, Milliseconds limit) {
    std::string where = Where(conn);
    where[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(where[0])));
    throw NoAnswer(where + " did not answer within " +
                   std::to_string(std::chrono::ceil<std::chrono::seconds>(limit).count()) +
                   " s: check that it runs and that the network reaches it.");
}

}  // namespace

bool NeedsVerifiedTls(const std::string& uri) {
    const Options options(uri);
    if (options.parsed == nullptr || !options.Get("sslmode", "PGSSLMODE").empty()) {
        return false;
    }
    const std::vector<std::string> hosts = ListOf(options.Get("host", "PGHOST"));
    const std::vector<std::string> addresses = ListOf(options.Get("hostaddr", "PGHOSTADDR"));
    for (std::size_t i = 0; i < std::max(hosts.size(), addresses.size()); ++i) {
        const std::string& host = i < hosts.size() ? hosts[i] : hosts.back();
        const std::string& address = i < addresses.size() ? addresses[i] : addresses.back();
        if (OffThisMachine(host, address)) {
            return true;
        }
    }
    return false;
}

PGconn* ConnectWithin(const std::string& uri, Milliseconds answerLimit) {
    const std::string connectSeconds = std::to_string(ConnectSeconds(answerLimit));
    const std::string userTimeout = std::to_string(answerLimit.count());
    std::vector<const char*> keywords = {"connect_timeout", "tcp_user_timeout"};
    std::vector<const char*> values = {connectSeconds.c_str(), userTimeout.c_str()};
    for (const auto& [keyword, value] : kKeepalives) {
        keywords.push_back(keyword);
        values.push_back(value);
    }
    if (NeedsVerifiedTls(uri)) {
        keywords.push_back("sslmode");
        values.push_back("verify-full");
    }
    // The URI comes last: what it names wins over the defaults before it.
    keywords.push_back("dbname");
    values.push_back(uri.c_str());
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (conn != nullptr) {
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        if (PQstatus(conn) == CONNECTION_OK) {
            PQsetnonblocking(conn, 1);
        }
    }
    return conn;
}

std::string Where(const PGconn* conn) {
    const char* host = conn != nullptr ? PQhost(conn) : nullptr;
    const char* port = conn != nullptr ? PQport(conn) : nullptr;
    const char* db = conn != nullptr ? PQdb(conn) : nullptr;
    std::string where = "the practice server";
    if (host != nullptr && *host != 0) {
        where +=
            host[0] == '/' ? std::string(" on the socket in ") + host : std::string(" at ") + host;
    }
    if (port != nullptr && *port != 0) {
        where += std::string(" port ") + port;
    }
    if (db != nullptr && *db != 0) {
        where += std::string(" (database ") + db + ")";
    }
    return Printable(where);
}

std::string ConnectFailure(const PGconn* conn) {
    const std::string message = conn != nullptr ? PQerrorMessage(conn) : "out of memory";
    return "Cannot connect to " + Where(conn) + " (" + Cleaned(message) +
           "): " + AdviceFor(message) + ".";
}

std::string StatementFailure(const PGconn* conn, const PGresult* result, const std::string& what) {
    const std::string message = result != nullptr && *PQresultErrorMessage(result) != 0
                                    ? PQresultErrorMessage(result)
                                    : PQerrorMessage(conn);
    return Where(conn) + " refused " + what + " (" + Cleaned(message) + ")";
}

void Flush(PGconn* conn, Milliseconds limit) {
    const Clock::time_point until = Clock::now() + limit;
    for (;;) {
        const int left = PQflush(conn);
        if (left <= 0) {
            return;  // sent, or failed: the result says so
        }
        if (!Ready(conn, POLLIN | POLLOUT, until)) {
            NotAnswered(conn, limit);
        }
        // The server may be waiting for us to read before it reads more.
        PQconsumeInput(conn);
    }
}

void AwaitInput(PGconn* conn, Milliseconds limit) {
    if (!Ready(conn, POLLIN, Clock::now() + limit)) {
        NotAnswered(conn, limit);
    }
    PQconsumeInput(conn);
}

Result Await(PGconn* conn, Milliseconds limit) {
    Flush(conn, limit);
    const Clock::time_point until = Clock::now() + limit;
    while (PQisBusy(conn) != 0) {
        if (!Ready(conn, POLLIN, until)) {
            NotAnswered(conn, limit);
        }
        if (PQconsumeInput(conn) == 0) {
            break;  // the connection broke: PQgetResult says how
        }
    }
    return Result(PQgetResult(conn));
}

Result AwaitLast(PGconn* conn, Milliseconds limit) {
    Result last;
    while (Result next = Await(conn, limit)) {
        last = std::move(next);
        const ExecStatusType status = PQresultStatus(last.get());
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
            break;  // the caller goes on with the copy
        }
    }
    return last;
}

}  // namespace server_uri

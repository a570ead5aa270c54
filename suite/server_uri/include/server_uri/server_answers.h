// Talking to a practice server without ever waiting unbounded: the suite's connection
// defaults (a connect timeout, TCP keepalives and user timeout, TLS verified for a host off
// this machine), libpq's notices kept off the terminal, every answer awaited by a poll on the
// socket with a limit, and libpq's error texts wrapped in a sentence of the suite's own.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace server_uri {

using Milliseconds = std::chrono::milliseconds;

// The longest wait for any answer of a server when the profile names none ([GENERAL]
// ServerTimeout, in seconds), and for a connection when the URI names no connect_timeout
// (the answer limit when shorter, at least 2 s).
inline constexpr Milliseconds kDefaultAnswerLimit{30000};
inline constexpr int kDefaultConnectSeconds = 10;

// The server did not answer within the limit; what() names it and says what to do.
class NoAnswer : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Whether the URI reaches a host off this machine over TCP (not a socket path, not localhost,
// not a loopback address) and names no sslmode, which then must be verify-full.
bool NeedsVerifiedTls(const std::string& uri);

// Connects to uri (no password check here) with the suite's defaults for what it does not
// name; the connection is non-blocking and prints no notices. Returns it whatever its
// status; a failed one's message is for ConnectFailure.
PGconn* ConnectWithin(const std::string& uri, Milliseconds answerLimit);

// "the practice server at HOST port PORT (database DB)", with no control characters.
std::string Where(const PGconn* conn);
// One sentence on a failed connection: the server, what failed (libpq's words, cleaned of
// their level and line ends) and what to do.
std::string ConnectFailure(const PGconn* conn);
// One sentence on a statement the server refused: the server, what it said, and `what`.
std::string StatementFailure(const PGconn* conn, const PGresult* result, const std::string& what);

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Sends what libpq holds for the server, waiting at most `limit` for the socket to take it.
// Throws NoAnswer.
void Flush(PGconn* conn, Milliseconds limit);
// Waits at most `limit` for more input from the server, and reads it. Throws NoAnswer.
void AwaitInput(PGconn* conn, Milliseconds limit);
// The next result of what was sent (nullptr when there is no more), waiting at most `limit`
// for it; a broken connection gives libpq's failed result. Throws NoAnswer: the connection
// is then of no further use.
Result Await(PGconn* conn, Milliseconds limit);
// The last result of what was sent, every earlier one read and dropped (as PQexec keeps the
// last). Throws NoAnswer.
Result AwaitLast(PGconn* conn, Milliseconds limit);

}  // namespace server_uri

// One libpq connection to the practice's server, and the few ways the engine talks through
// it: statements prepared once, binary parameters and results, and the news channel.
#ifndef QLMDB_PG_CONNECTION_H
#define QLMDB_PG_CONNECTION_H

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server_uri/server_answers.h"

namespace qlmdb::internal::pg {

// Counts one round trip to the server (see qlmdb/server_stats.h): every exchange that waits
// for the server's answer calls it once.
void CountRoundTrip();

using Result = server_uri::Result;

// A parameter of a prepared statement: bytes, binary unless `text`; a null pointer is NULL.
struct Param {
    const char* data;
    int length;
    bool text = false;
};

// Every wait for the server's answer lasts at most ServerAnswerLimit() (qlmdb/server_limits.h).
// A server that does not answer within it leaves the connection of no further use: every
// later call fails at once, and the engine's failures answer XRB_NO_ANSWER from then on.
class Connection {
  public:
    // Connects to `uri`. Throws Error: Storage naming the server's refusal; a URI that
    // carries a password is refused before any connection is tried.
    explicit Connection(const std::string& uri);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The connection, for the calls of libpq that the methods here do not make; a
    // statement sent ahead is settled first.
    PGconn* get() {
        Settle();
        return conn_;
    }

    // How long a statement may take to answer: the answer limit, or for building a whole
    // table's indexes or order (which answers only when done), 20 times that.
    enum class Wait { Answer, Build };

    // Runs `sql` (no parameters, any number of statements). Throws Error(Storage).
    void Run(const std::string& sql, Wait wait = Wait::Answer);
    // Runs `sql` and returns its last result unchecked (a COPY's start included). Throws
    // Error(Storage) when the server did not answer.
    Result Statement(const std::string& sql, Wait wait = Wait::Answer);
    // Runs `sql` with text parameters and returns its result, text format. Throws
    // Error(Storage) when the statement fails.
    Result Query(const std::string& sql, const std::vector<std::string>& params = {});

    // Prepares `sql` as `name` once per connection.
    void Prepare(const std::string& name, const std::string& sql);
    // Runs a prepared statement; results in binary. Returns nullptr when the connection
    // failed; a failed statement's result is returned for the caller to read.
    Result Execute(const std::string& name, const std::vector<Param>& params,
                   bool binaryResult = true);

    // Sends a prepared statement (binary results) without waiting for its answer, so that
    // the server works on it while the caller goes on; one at a time. Every other use of
    // the connection first receives that answer and keeps it for Collect. Returns false
    // when it could not be sent.
    bool Send(const std::string& name, const std::vector<Param>& params);
    // The answer to the statement sent last, waiting for it when it has not come yet;
    // nullptr when nothing was sent or the connection failed.
    Result Collect();

    // The next result of what was sent through get() (nullptr when there is no more), or
    // COPY data sent and flushed; waiting within the limit. Throws Error(Storage).
    Result Await();
    void PutCopyData(std::string_view data);
    void PutCopyEnd(const char* error);
    // The next row of a COPY TO STDOUT into `chunk` (freed by the caller with PQfreemem), as
    // PQgetCopyData answers: its length, -1 at the end, -2 on a failure. Throws
    // Error(Storage) when the server did not answer.
    int GetCopyData(char** chunk);

    // The names of the notifications that arrived since the last call, without waiting and
    // without a round trip. Sets `lost` when the connection broke.
    std::vector<std::string> Notifications(bool& lost);

  private:
    // Receives the answer to a statement sent ahead, if one is on its way, into early_.
    void Settle();
    Result ReceiveOne();
    // The last result of what was sent (`sent` false when it could not be), within the
    // limit; a failed one is returned for the caller to read. Throws Error(Storage) when the
    // server did not answer.
    Result Answer(bool sent, Wait wait = Wait::Answer);
    // Marks the connection silent after a wait that ran out. Throws Error(Storage).
    [[noreturn]] void Silent(const std::string& why);

    PGconn* conn_ = nullptr;
    bool silent_ = false;  // a wait ran out: the connection is of no further use
    bool sent_ = false;    // a statement was sent and its answer not yet received
    Result early_;         // its answer, received before it was collected
    std::vector<std::string> prepared_;
};

// Throws Error(Storage) with `what` and the result's message unless it is a success.
void Check(const PGresult* result, const std::string& what);
// The SQLSTATE of a failed result ("" when none).
std::string StateOf(const PGresult* result);

// SQL quoting of an identifier: "name".
std::string Quoted(std::string_view name);

}  // namespace qlmdb::internal::pg

#endif

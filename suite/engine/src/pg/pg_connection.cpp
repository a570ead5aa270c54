// libpq underneath: prepared statements, notifications, over the suite's one connect.
#include "pg_connection.h"

#include <algorithm>

#include "qlmdb/error.h"
#include "qlmdb/server_limits.h"
#include "server_silence.h"
#include "server_uri/server_uri.h"

namespace qlmdb::internal::pg {

// Wraps one libpq connection so that its waits are bounded, and gives up for good on a server that
// misses the limit. Statements are sent without blocking on the answer, which Answer then awaits;
// silent_, once set, is never cleared and makes later calls fail early. One statement may also be
// sent ahead: Send sets sent_, the next statement or Collect has Settle move its answer into
// early_, and Collect hands it out. COPY data goes through its own calls, after Statement has
// started the COPY.
Connection::Connection(const std::string& uri) {
    try {
        conn_ = server_uri::Connect(uri, ServerAnswerLimit(), &CountRoundTrip).release();
    } catch (const server_uri::Refused& e) {
        throw Error(ErrorKind::Storage, e.what());
    }
    // The prepared statements each look records up by one index, whatever the values: one
    // plan serves them all, where by default the server would plan every page anew.
    Run("SET client_encoding = 'UTF8'; SET DateStyle = 'ISO'; "
        "SET plan_cache_mode = force_generic_plan");
}

Connection::~Connection() {
    PQfinish(conn_);
}

// The reason is noted only the first time; later calls on a silent connection come here just to
// throw.
void Connection::Silent(const std::string& why) {
    if (!silent_) {
        silent_ = true;
        NoteNoAnswer(why);
    }
    throw Error(ErrorKind::Storage, why);
}

// Silence is tested before `sent`, because callers also pass false on a silent connection and that
// case must throw. A statement that merely could not be sent gives nullptr, which Check turns into
// an error.
Result Connection::Answer(bool sent, Wait wait) {
    if (silent_) {
        Silent(NoAnswerReason());
    }
    if (!sent) {
        return nullptr;
    }
    try {
        // A build gets 20 times the limit: 30 seconds, say, become 10 minutes.
        return server_uri::AwaitLast(conn_, ServerAnswerLimit() * (wait == Wait::Build ? 20 : 1));
    } catch (const server_uri::NoAnswer& e) {
        Silent(e.what());
    }
}

// Checking the last result is enough for several statements in one string, since the server stops
// at the first that fails.
void Connection::Run(const std::string& sql, Wait wait) {
    Result r = Statement(sql, wait);
    Check(r.get(), "the database server");
}

Result Connection::Statement(const std::string& sql, Wait wait) {
    // libpq takes no new statement while an earlier answer is unread, so one sent ahead is
    // received first.
    Settle();
    CountRoundTrip();
    const bool sent = !silent_ && PQsendQuery(conn_, sql.c_str()) == 1;
    return Answer(sent, wait);
}

Result Connection::Query(const std::string& sql, const std::vector<std::string>& params) {
    Settle();
    CountRoundTrip();
    std::vector<const char*> values;
    for (const std::string& p : params) {
        // These point into `params`, which holds the strings until the call is sent.
        values.push_back(p.c_str());
    }
    // Without types the server infers them; without lengths and formats each parameter is text
    // ending at its first zero byte, so binary values belong in Execute.
    const bool sent =
        !silent_ && PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                      values.data(), nullptr, nullptr, 0) == 1;
    Result r = Answer(sent);
    Check(r.get(), "the database server");
    return r;
}

void Connection::Prepare(const std::string& name, const std::string& sql) {
    // Only the name is compared: a second call with the same name and other SQL keeps the first
    // statement.
    if (std::find(prepared_.begin(), prepared_.end(), name) != prepared_.end()) {
        return;
    }
    Settle();
    CountRoundTrip();
    const bool sent = !silent_ && PQsendPrepare(conn_, name.c_str(), sql.c_str(), 0, nullptr) == 1;
    Result r = Answer(sent);
    Check(r.get(), "cannot prepare a statement");
    // Remembered only after the server accepted it, so a failed Prepare can be tried again.
    prepared_.push_back(name);
}

namespace {

// A prepared statement's parameters in libpq's three arrays.
struct ParamArrays {
    // The arrays are fixed in size, so a statement may take at most 64 parameters; the constructor
    // passes on no more.
    static constexpr size_t kMax = 64;
    explicit ParamArrays(const std::vector<Param>& params)
        : count(static_cast<int>(std::min(params.size(), kMax))) {
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            // Borrowed, not copied: the caller's bytes must stay in place until the statement is
            // sent.
            values[i] = params[i].data;
            lengths[i] = params[i].length;
            formats[i] = params[i].text ? 0 : 1;
        }
    }
    int count;
    const char* values[kMax];
    int lengths[kMax];
    int formats[kMax];
};

}  // namespace

// Unlike Query it does not check the result, so the caller can read a failure's SQLSTATE with
// StateOf.
Result Connection::Execute(const std::string& name, const std::vector<Param>& params,
                           bool binaryResult) {
    Settle();
    const ParamArrays p(params);
    CountRoundTrip();
    const bool sent =
        !silent_ && PQsendQueryPrepared(conn_, name.c_str(), p.count, p.values, p.lengths,
                                        p.formats, binaryResult ? 1 : 0) == 1;
    try {
        return Answer(sent);
    } catch (const Error&) {
        return nullptr;  // the reason is noted for the status that follows
    }
}

bool Connection::Send(const std::string& name, const std::vector<Param>& params) {
    Settle();
    // Settle may just have stored an earlier answer that nobody collected; it is dropped here, so
    // that Collect can only return the answer to this statement.
    early_.reset();
    const ParamArrays p(params);
    CountRoundTrip();
    sent_ = !silent_ && PQsendQueryPrepared(conn_, name.c_str(), p.count, p.values, p.lengths,
                                            p.formats, 1) == 1;
    return sent_;
}

Result Connection::Collect() {
    Settle();
    // Moving it out leaves early_ empty, so a second Collect without a new Send gives nullptr.
    return std::move(early_);
}

void Connection::Settle() {
    if (sent_) {
        // Cleared before receiving, so that a failed wait is not repeated by the next call.
        sent_ = false;
        early_ = ReceiveOne();
    }
}

// The one result of the statement sent, read to its end so the connection is free again;
// nullptr when the server did not answer.
Result Connection::ReceiveOne() {
    try {
        const auto limit = ServerAnswerLimit();
        Result first = server_uri::Await(conn_, limit);
        // libpq counts the connection as busy until it has returned a null result, so reading goes
        // on to that point and only the first result is kept.
        while (server_uri::Await(conn_, limit)) {
        }
        return first;
    } catch (const server_uri::NoAnswer& e) {
        // Silent is called for the mark it leaves; its exception stops here, so Settle does not
        // throw and the next call reports the silence.
        try {
            Silent(e.what());
        } catch (const Error&) {
        }
        return nullptr;
    }
}

// Does not settle first: get() and Statement have already done so before anything was sent whose
// results are read here.
Result Connection::Await() {
    if (silent_) {
        Silent(NoAnswerReason());
    }
    try {
        return server_uri::Await(conn_, ServerAnswerLimit());
    } catch (const server_uri::NoAnswer& e) {
        Silent(e.what());
    }
}

void Connection::PutCopyData(std::string_view data) {
    int put = 0;
    try {
        // PQputCopyData answers 1 when the data is queued, 0 when there is no room yet, so the
        // same data is offered again after a flush, and -1 on a failure, which is thrown below.
        while (!silent_ &&
               (put = PQputCopyData(conn_, data.data(), static_cast<int>(data.size()))) == 0) {
            server_uri::Flush(conn_, ServerAnswerLimit());  // libpq's buffer is full
        }
        server_uri::Flush(conn_, ServerAnswerLimit());
    } catch (const server_uri::NoAnswer& e) {
        Silent(e.what());
    }
    if (silent_) {
        Silent(NoAnswerReason());
    }
    if (put < 0) {
        throw Error(ErrorKind::Storage, server_uri::StatementFailure(conn_, nullptr, "the data"));
    }
}

int Connection::GetCopyData(char** chunk) {
    if (silent_) {
        Silent(NoAnswerReason());
    }
    const auto limit = ServerAnswerLimit();
    for (;;) {
        // The last argument asks libpq not to block: 0 means no whole row has arrived yet. The
        // limit applies to each wait anew, so a long table may take longer in all, as long as data
        // keeps coming.
        const int n = PQgetCopyData(conn_, chunk, 1);
        if (n != 0) {
            return n;
        }
        try {
            server_uri::AwaitInput(conn_, limit);
        } catch (const server_uri::NoAnswer& e) {
            Silent(e.what());
        }
    }
}

// A null `error` ends the COPY normally; a text makes the server fail it and keep none of its
// rows. On a connection already silent this does nothing, and the Await that CopyIn::Finish makes
// next throws.
void Connection::PutCopyEnd(const char* error) {
    try {
        while (!silent_ && PQputCopyEnd(conn_, error) == 0) {
            server_uri::Flush(conn_, ServerAnswerLimit());
        }
    } catch (const server_uri::NoAnswer& e) {
        Silent(e.what());
    }
}

std::vector<std::string> Connection::Notifications(bool& lost) {
    std::vector<std::string> names;
    if (silent_) {
        lost = true;
        return names;
    }
    // Takes in what has already arrived without blocking; 0 means the connection is broken.
    lost = PQconsumeInput(conn_) == 0;
    if (sent_ && !PQisBusy(conn_)) {
        Settle();  // libpq reads no news behind an answer that waits to be taken
    }
    while (PGnotify* n = PQnotifies(conn_)) {
        // The name is the notification's payload, not its channel; libpq allocated the record, so
        // PQfreemem frees it.
        names.emplace_back(n->extra);
        PQfreemem(n);
    }
    return names;
}

// A null result has a fatal status in libpq and so fails here as "no result". The start of a COPY
// to the client is not among the successes; ForEachCopiedRow tests for it itself.
void Check(const PGresult* result, const std::string& what) {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN) {
        return;
    }
    std::string message = result != nullptr ? PQresultErrorMessage(result) : "no result";
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    throw Error(ErrorKind::Storage, what + ": " + message);
}

std::string StateOf(const PGresult* result) {
    // Null also when libpq itself made the error, which carries no SQLSTATE.
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state != nullptr ? state : "";
}

// A quote inside the name is doubled, so it cannot end the identifier: a"b becomes "a""b".
std::string Quoted(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

}  // namespace qlmdb::internal::pg

// libpq underneath: prepared statements, notifications, over the suite's one connect.
#include "pg_connection.h"

#include <algorithm>

#include "qlmdb/error.h"
#include "server_uri/server_uri.h"

namespace qlmdb::internal::pg {

Connection::Connection(const std::string& uri) {
    try {
        conn_ =
            server_uri::Connect(uri, server_uri::kDefaultAnswerLimit, &CountRoundTrip).release();
    } catch (const server_uri::Refused& e) {
        throw Error(ErrorKind::Storage, e.what());
    }
    Run("SET client_encoding = 'UTF8'; SET DateStyle = 'ISO'");
}

Connection::~Connection() {
    PQfinish(conn_);
}

void Connection::Run(const std::string& sql) {
    Settle();
    CountRoundTrip();
    Result r(PQexec(conn_, sql.c_str()));
    Check(r.get(), "the database server");
}

Result Connection::Query(const std::string& sql, const std::vector<std::string>& params) {
    Settle();
    CountRoundTrip();
    std::vector<const char*> values;
    for (const std::string& p : params) {
        values.push_back(p.c_str());
    }
    Result r(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                          values.data(), nullptr, nullptr, 0));
    Check(r.get(), "the database server");
    return r;
}

void Connection::Prepare(const std::string& name, const std::string& sql) {
    if (std::find(prepared_.begin(), prepared_.end(), name) != prepared_.end()) {
        return;
    }
    Settle();
    CountRoundTrip();
    Result r(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr));
    Check(r.get(), "cannot prepare a statement");
    prepared_.push_back(name);
}

namespace {

// A prepared statement's parameters in libpq's three arrays.
struct ParamArrays {
    static constexpr size_t kMax = 64;
    explicit ParamArrays(const std::vector<Param>& params)
        : count(static_cast<int>(std::min(params.size(), kMax))) {
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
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

Result Connection::Execute(const std::string& name, const std::vector<Param>& params,
                           bool binaryResult) {
    Settle();
    const ParamArrays p(params);
    CountRoundTrip();
    return Result(PQexecPrepared(conn_, name.c_str(), p.count, p.values, p.lengths, p.formats,
                                 binaryResult ? 1 : 0));
}

bool Connection::Send(const std::string& name, const std::vector<Param>& params) {
    Settle();
    early_.reset();
    const ParamArrays p(params);
    CountRoundTrip();
    sent_ =
        PQsendQueryPrepared(conn_, name.c_str(), p.count, p.values, p.lengths, p.formats, 1) == 1;
    return sent_;
}

Result Connection::Collect() {
    Settle();
    return std::move(early_);
}

void Connection::Settle() {
    if (sent_) {
        sent_ = false;
        early_ = ReceiveOne();
    }
}

// The one result of the statement sent, read to its end so the connection is free again.
Result Connection::ReceiveOne() {
    Result first(PQgetResult(conn_));
    while (PGresult* more = PQgetResult(conn_)) {
        PQclear(more);
    }
    return first;
}

std::vector<std::string> Connection::Notifications(bool& lost) {
    std::vector<std::string> names;
    lost = PQconsumeInput(conn_) == 0;
    if (sent_ && !PQisBusy(conn_)) {
        Settle();  // libpq reads no news behind an answer that waits to be taken
    }
    while (PGnotify* n = PQnotifies(conn_)) {
        names.emplace_back(n->extra);
        PQfreemem(n);
    }
    return names;
}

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
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state != nullptr ? state : "";
}

std::string Quoted(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

}  // namespace qlmdb::internal::pg

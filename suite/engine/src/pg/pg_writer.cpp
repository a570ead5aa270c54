// Writes to the server: each record change in a savepoint (so that a refused one leaves the
// transaction as it was), bulk loads through COPY, and the readers told through the
// tables' statement triggers and this process's own news.
#include "pg_writer.h"

#include <string_view>
#include <unordered_set>

#include "key_codec.h"
#include "pg_bulk_move.h"
#include "pg_copy_in.h"
#include "pg_news.h"
#include "pg_schema.h"
#include "qlmdb/error.h"

namespace qlmdb::internal::pg {
namespace {

// The key named by a unique index of the schema ("ProcLog_k53"), for the message.
std::string KeyOfIndex(const char* index) {
    // libpq gives null for a field the server did not send. It is read as empty here, so the
    // result is an empty key name rather than a crash.
    const std::string_view name = index != nullptr ? index : "";
    // The last "_k" counts, so a table name that holds one itself does no harm. In "ProcLog_k53"
    // it is at 7, and the text from 9 on is "53". A name without the mark is returned whole.
    const size_t at = name.rfind("_k");
    return at == std::string_view::npos ? std::string(name) : std::string(name.substr(at + 2));
}

[[noreturn]] void ThrowDuplicate(const Table& table, const std::string& key) {
    throw Error(ErrorKind::DuplicateKey,
                "duplicate value of key " + key + " in " + std::string(table.name));
}

// Placeholders(1, 3) gives "$1, $2, $3"; a count of 0 gives an empty string.
std::string Placeholders(size_t from, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += (i == 0 ? "$" : ", $") + std::to_string(from + i);
    }
    return text;
}

// The name a change's statement is prepared under: its kind and a table or key number.
std::string StatementName(char kind, int number) {
    // Parentheses matter: braces would make a string of two characters, the first with code 1.
    // Kind 'i' and number 53 give "i53".
    std::string name(1, kind);
    name += std::to_string(number);
    return name;
}

// Every record of `key`'s table in key order, streamed; the span is valid during the call.
void ForEachRecord(Connection& connection, const Table& table, const Key& key,
                   const std::function<void(RecordBytes)>& visit) {
    const std::string sql = "SELECT _raw FROM " + TableName(table) + " ORDER BY " + KeyColumn(key);
    PGconn* conn = connection.get();
    CountRoundTrip();  // one statement, its rows streamed
    // The last argument asks for binary results, so _raw arrives as bytes and not as hex text.
    // Single-row mode must be set right after the send, before a result is fetched; without it
    // libpq would hold the whole table in memory.
    if (PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1) != 1 ||
        PQsetSingleRowMode(conn) != 1) {
        throw Error(ErrorKind::Storage, std::string("cannot read: ") + PQerrorMessage(conn));
    }
    // An error is kept until the loop ends instead of thrown inside it, since libpq takes no new
    // command until the results have been read to the end.
    std::string failure;
    // One buffer serves all rows, so a visitor that wants to keep a record must copy it.
    std::vector<uint8_t> record(table.recordLength);
    while (Result r = connection.Await()) {
        const ExecStatusType status = PQresultStatus(r.get());
        // The stream ends with a PGRES_TUPLES_OK result of no rows, which matches neither branch.
        // An empty table brings just that one, and nothing is visited.
        if (status == PGRES_SINGLE_TUPLE && failure.empty()) {
            const char* raw = PQgetvalue(r.get(), 0, 0);
            const int size = PQgetlength(r.get(), 0, 0);
            // One longer than a record is handed on as it is, for the check to name.
            visit(
                RecordFromRaw(table, raw, size, record.data())
                    ? RecordBytes(reinterpret_cast<const std::byte*>(record.data()), record.size())
                    : RecordBytes(reinterpret_cast<const std::byte*>(raw),
                                  static_cast<size_t>(size)));
        } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            failure = PQresultErrorMessage(r.get());
        }
    }
    // The server can fail partway, so the visitor may have been given some records before this
    // throws.
    if (!failure.empty()) {
        throw Error(ErrorKind::Storage, "cannot read " + std::string(table.name) + ": " + failure);
    }
}

uint64_t CountRecords(Connection& connection, const Table& table) {
    Result r = connection.Query("SELECT count(*) FROM " + TableName(table));
    // count(*) returns one row even for an empty table, so row 0 is there to read.
    return std::stoull(PQgetvalue(r.get(), 0, 0));
}

}  // namespace

void Refuse(Connection& c, const PGresult* result, const Table& table, const std::string& savepoint,
            const std::string& what) {
    // 23505 is PostgreSQL's unique_violation. Only for that state is the constraint name read, as
    // it then names the index that refused the row.
    const std::string state = StateOf(result);
    const std::string index =
        state == "23505" ? KeyOfIndex(PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME)) : "";
    // After an error the server refuses further statements in the transaction until it is rolled
    // back to a savepoint, so this comes before the throw. The result is a separate object and
    // stays readable afterwards.
    if (!savepoint.empty()) {
        c.Run("ROLLBACK TO SAVEPOINT " + savepoint);
    }
    if (state == "23505") {
        ThrowDuplicate(table, index);
    }
    Check(result, what);
    throw Error(ErrorKind::Storage, what);  // a result Check takes for a success
}

void ClusterLog(Connection& c) {
    // Key 60 (entry date, entry id): its index's order is the order the report reads in.
    const Table& log = *TableByName("ProcLog");
    // CLUSTER orders the rows once and later inserts do not keep to it. ANALYZE comes second so
    // that the planner's statistics describe the new order.
    c.Run("CLUSTER " + TableName(log) + " USING " + IndexName(log, *KeyByNumber(60)) +
              "; ANALYZE " + TableName(log),
          Connection::Wait::Build);
}

void CreateSchema(const std::string& uri) {
    Connection connection(uri);
    uint32_t version = 0;
    // The default branch takes a practice of any dictionary version, so an older one is also
    // reported as Exists and left untouched.
    switch (Inspect(connection, version)) {
        case Found::Empty:
            break;
        case Found::Foreign:
            throw Error(ErrorKind::NotADatabase,
                        "the database holds something else; a practice needs an empty one");
        default:
            throw Error(ErrorKind::Exists, "the database holds a practice already");
    }
    // One transaction around the whole schema: a statement that fails leaves the database without
    // a half-made practice.
    connection.Run("BEGIN;" + SchemaSql(true) + "COMMIT;");
}

std::unique_ptr<Connection> ConnectToPractice(const std::string& uri) {
    auto connection = std::make_unique<Connection>(uri);
    uint32_t version = 0;
    switch (Inspect(*connection, version)) {
        case Found::Ready:
            return connection;
        case Found::WrongVersion:
            throw Error(
                ErrorKind::WrongVersion,
                "the server holds a database of dictionary version " + std::to_string(version));
        // An empty database and one with foreign content end here alike, as neither can be read as
        // a practice.
        default:
            throw Error(ErrorKind::NotADatabase, "the server database holds no practice");
    }
}

ServerTransaction::ServerTransaction(std::shared_ptr<Connection> connection)
    : c_(std::move(connection)) {
    // If BEGIN throws, the object was never constructed and its destructor does not run, so no
    // ROLLBACK is sent.
    c_->Run("BEGIN");
}

ServerTransaction::~ServerTransaction() {
    if (open_) {
        // A destructor that lets an exception out ends the process, so the error stops here.
        try {
            c_->Run("ROLLBACK");
        } catch (const Error&) {
            // A server that is gone or silent ends the transaction with the connection.
        }
    }
}

uint64_t ServerTransaction::Change(const Table& table, const std::string& name,
                                   const std::string& sql,
                                   const std::vector<std::optional<std::string>>& values) {
    c_->Prepare(name, sql);
    std::vector<Param> params;
    // The parameters point into the strings of `values`, which must stay unchanged until Execute
    // returns. An absent value becomes a null pointer, libpq's form of SQL NULL, and so stays
    // distinct from an empty string.
    for (const std::optional<std::string>& v : values) {
        params.push_back(v ? Param{v->c_str(), 0, true} : Param{nullptr, 0, true});
    }
    c_->Run("SAVEPOINT change");
    Result r = c_->Execute(name, params, false);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        Refuse(*c_, r.get(), table, "change", "cannot write to " + std::string(table.name));
    }
    c_->Run("RELEASE SAVEPOINT change");
    // The row count comes as text: "1" for an inserted record, "0" for an update or delete that
    // matched nothing. The latter is no error to the server, so callers that need a match test for
    // 0.
    return std::stoull(PQcmdTuples(r.get()));
}

void ServerTransaction::Add(const Table& table, const uint8_t* record) {
    const auto values = RowValues(table, record);
    Change(table, StatementName('i', table.number),
           "INSERT INTO " + TableName(table) + " (" + WriteColumns(table) + ") VALUES (" +
               Placeholders(1, values.size()) + ")",
           values);
    // Reached only when Change did not throw, so a refused record is not counted.
    NoteAdded(table, 1);
}

void ServerTransaction::Replace(const Table& table, const uint8_t* record) {
    auto values = RowValues(table, record);
    // Taken before the key is appended: with 3 written columns, SET uses $1 to $3 and WHERE uses
    // $4.
    const size_t n = values.size();
    values.push_back(values[1]);  // the primary key's column comes first after _raw
    // The row is found by the new record's own primary key, so this cannot move a record to
    // another primary key.
    const uint64_t changed =
        Change(table, StatementName('u', table.number),
               "UPDATE " + TableName(table) + " SET (" + WriteColumns(table) + ") = ROW(" +
                   Placeholders(1, n) + ") WHERE " + KeyColumn(PrimaryKey(table)) + " = $" +
                   std::to_string(n + 1),
               values);
    if (changed == 0) {
        throw Error(ErrorKind::NotFound, "no such record in " + std::string(table.name));
    }
}

void ServerTransaction::Delete(const Table& table, const Key& key, const uint8_t* keyValue) {
    uint8_t encoded[kMaxIndexKey];
    EncodeKeyValue(key, keyValue, encoded);
    // The name carries the key's number, not the table's, because the WHERE column differs by key.
    // Nothing limits the statement to one row: with a key that is not unique, every record of that
    // value goes.
    const uint64_t changed =
        Change(table, StatementName('x', key.number),
               "DELETE FROM " + TableName(table) + " WHERE " + KeyColumn(key) + " = $1",
               {HexText(encoded, key.length)});
    if (changed == 0) {
        throw Error(ErrorKind::NotFound, "no such record in " + std::string(table.name));
    }
}

void ServerTransaction::Load(const Table& table, const uint8_t* records, size_t count) {
    // Duplicates inside the load are found here, so that the error can name the record.
    std::vector<std::unordered_set<std::string>> seen(table.keys.size());
    // This pass ends before anything is sent, so a duplicate within the load costs no server work.
    // If records 0 and 4 share a value, record 4 is named. A clash with records already in the
    // table shows only when the server refuses the COPY.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = records + i * table.recordLength;
        for (size_t k = 0; k < table.keys.size(); ++k) {
            const Key& key = table.keys[k];
            if (key.unique && !seen[k].insert(IndexKeyOfRecord(table, key, record)).second) {
                throw Error(ErrorKind::DuplicateKey,
                            "record " + std::to_string(i) + ": duplicate value of key " +
                                std::to_string(key.number) + " in " + std::string(table.name));
            }
        }
    }
    c_->Run("SAVEPOINT load");
    // Declared outside the block so that the result outlives `copy`, which is destroyed before the
    // next statement is run on the connection.
    Result end;
    {
        CopyIn copy(*c_, table);
        std::string chunk;
        for (size_t i = 0; i < count; ++i) {
            AppendCopyRow(chunk, table, records + i * table.recordLength);
            // Rows are gathered until the text passes 1 MiB (1048576 bytes), which bounds memory;
            // the last record sends what remains. With a count of 0 nothing is put and the COPY
            // ends empty.
            if (chunk.size() > (size_t{1} << 20) || i + 1 == count) {
                copy.Put(chunk);
                chunk.clear();
            }
        }
        end = copy.End();
    }
    if (PQresultStatus(end.get()) != PGRES_COMMAND_OK) {
        Refuse(*c_, end.get(), table, "load", "cannot load " + std::string(table.name));
    }
    c_->Run("RELEASE SAVEPOINT load");
    NoteAdded(table, count);
}

void ServerTransaction::NoteAdded(const Table& table, uint64_t count) {
    if (table.name == "ProcLog") {
        logAdded_ += count;
    }
}

void ServerTransaction::Commit() {
    // The count adds up over the transaction: loads of 6000 and 4000 log records reach 10000 and
    // cluster, 9999 do not. Clustering before COMMIT makes the records and their order visible
    // together, and if it throws, open_ is still true and the destructor rolls back.
    if (logAdded_ >= kClusterAfter) {
        ClusterLog(*c_);
    }
    // Cleared before COMMIT is sent, so a commit that throws is not followed by a ROLLBACK from
    // the destructor.
    open_ = false;
    c_->Run("COMMIT");
    // Told after COMMIT has returned, so a reader that reacts at once finds the new data; a failed
    // commit tells nothing.
    TellLocalNews();
}

namespace {

class ServerWriter final : public BackendWriter {
  public:
    ServerWriter(const std::string& uri, bool toFill) : uri_(uri) {
        if (!toFill) {
            reads_ = ConnectToPractice(uri);
            return;
        }
        reads_ = std::make_unique<Connection>(uri);
        uint32_t version = 0;
        switch (Inspect(*reads_, version)) {
            case Found::Ready:
                break;
            case Found::Empty:
                empty_ = true;
                break;
            case Found::Foreign:
                throw Error(ErrorKind::NotADatabase,
                            "the database holds something else; a practice needs an empty one");
            case Found::WrongVersion:
                throw Error(
                    ErrorKind::WrongVersion,
                    "the server holds a database of dictionary version " + std::to_string(version));
        }
    }

    std::unique_ptr<BackendTransaction> Begin() override {
        RequirePractice();
        return std::make_unique<ServerTransaction>(Writes());
    }
    std::unique_ptr<BackendTransaction> BeginBulk() override {
        // A practice another move made meanwhile is found by the schema's own refusal.
        auto transaction = std::make_unique<BulkTransaction>(Writes(), empty_);
        // Reached only when the transaction was constructed; if that throws, the flag stays and
        // the database still reads as empty. From here on, reads go to the server.
        empty_ = false;  // a failed move leaves no transaction to begin again from
        return transaction;
    }
    // Runs the attempt once; an error passes to the caller without a retry.
    void Run(const std::function<void()>& attempt) override { attempt(); }
    void Reserve(const Table&, uint64_t) override {}  // a server's database grows by itself
    void ForEach(const Table& table, const Key& key,
                 const std::function<void(RecordBytes)>& visit) const override {
        // An empty database has no tables yet, so a query would fail; it is answered here as no
        // records.
        if (!empty_) {
            ForEachRecord(*reads_, table, key, visit);
        }
    }
    uint64_t Count(const Table& table) const override {
        return empty_ ? 0 : CountRecords(*reads_, table);
    }

  private:
    void RequirePractice() const {
        if (empty_) {
            throw Error(ErrorKind::NotADatabase, "the server database holds no practice");
        }
    }
    std::shared_ptr<Connection> Writes() {
        // Each transaction shares this one connection, and a PostgreSQL session has one
        // transaction at a time, so one must end before the next begins. Shared ownership keeps
        // the connection alive for a transaction that outlasts the writer.
        if (!writes_) {
            writes_ = std::make_shared<Connection>(uri_);
        }
        return writes_;
    }

    std::string uri_;
    std::unique_ptr<Connection> reads_;
    std::shared_ptr<Connection> writes_;
    bool empty_ = false;  // the database holds no practice yet
};

}  // namespace

std::unique_ptr<BackendWriter> OpenServerWriter(const std::string& uri, bool toFill) {
    return std::make_unique<ServerWriter>(uri, toFill);
}

}  // namespace qlmdb::internal::pg

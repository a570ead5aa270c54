// The writer interface over the server: transactions of the session's own connection, bulk
// loads through COPY, and the schema made in an empty database.
#ifndef QLMDB_PG_WRITER_H
#define QLMDB_PG_WRITER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend.h"
#include "pg_connection.h"
#include "qlmdb/dictionary.h"

namespace qlmdb::internal::pg {

// Makes the schema in the empty database at `uri`. Throws Error: Exists when it holds a
// practice already, NotADatabase when it holds anything else, Storage.
void CreateSchema(const std::string& uri);

// After a failed statement (inside `savepoint`, rolled back to it, unless that is empty):
// throws DuplicateKey naming the key, or Storage saying `what` and the server's message.
[[noreturn]] void Refuse(Connection& c, const PGresult* result, const Table& table,
                         const std::string& savepoint, const std::string& what);

// Puts the log in the order of its entry-date key, which the report walks, and analyzes it:
// one ACCESS EXCLUSIVE lock of the table until the transaction ends.
void ClusterLog(Connection& c);

// Connects to the practice at `uri`. Throws Error: NotADatabase, WrongVersion, Storage.
std::unique_ptr<Connection> ConnectToPractice(const std::string& uri);

// The practice at `uri` opened for writing: the reads over a connection of their own, and
// the transactions over one more (made at the first), so that a read never sees what an
// open transaction did. `toFill`: an empty database is taken too, and its first bulk
// transaction makes the practice (until then it reads as empty). Throws Error:
// NotADatabase, WrongVersion, Storage.
std::unique_ptr<BackendWriter> OpenServerWriter(const std::string& uri, bool toFill);

// One write transaction (BEGIN at construction, rolled back unless committed). A refused
// record leaves the transaction usable, as the LMDB writer's does.
class ServerTransaction final : public BackendTransaction {
  public:
    explicit ServerTransaction(std::shared_ptr<Connection> connection);
    ~ServerTransaction() override;
    ServerTransaction(const ServerTransaction&) = delete;
    ServerTransaction& operator=(const ServerTransaction&) = delete;

    void Add(const Table& table, const uint8_t* record) override;
    void Replace(const Table& table, const uint8_t* record) override;
    void Delete(const Table& table, const Key& key, const uint8_t* keyValue) override;
    // Through COPY.
    void Load(const Table& table, const uint8_t* records, size_t count) override;
    // After a bulk load of the log (kClusterAfter records or more) puts the log in
    // entry-date order first (ClusterLog), since the report walks it so.
    void Commit() override;
    static constexpr uint64_t kClusterAfter = 10000;

  private:
    // Runs the prepared statement `name` with text values inside a savepoint; returns the
    // number of rows it changed. Throws DuplicateKey naming the key, or Storage.
    uint64_t Change(const Table& table, const std::string& name, const std::string& sql,
                    const std::vector<std::optional<std::string>>& values);

    void NoteAdded(const Table& table, uint64_t count);

    std::shared_ptr<Connection> c_;
    bool open_ = true;
    uint64_t logAdded_ = 0;  // log records added
};

}  // namespace qlmdb::internal::pg

#endif

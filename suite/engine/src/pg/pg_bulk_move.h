// Many records moved onto the server in one transaction (generate, load and import): each
// table's records streamed through COPY in text form, and into an empty database the
// practice itself made in the same transaction, its indexes built after its rows. Whatever
// stops the move before its commit (a failure, a kill, a lost server) leaves the database as
// it was, and the same move can run again.
#ifndef QLMDB_PG_BULK_MOVE_H
#define QLMDB_PG_BULK_MOVE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pg_copy_in.h"
#include "pg_writer.h"

namespace qlmdb::internal::pg {

class BulkTransaction final : public BackendTransaction {
  public:
    // `makePractice`: the database is empty, and the transaction makes the practice's schema
    // first. Throws Error(Storage).
    BulkTransaction(std::shared_ptr<Connection> connection, bool makePractice);

    // Buffers the record for its table's COPY. A refused record (a duplicate key value, when
    // the table has its indexes) is reported by a later call or by Commit, and ends the
    // transaction.
    void Add(const Table& table, const uint8_t* record) override;
    // The records added so far go first; then as in a ServerTransaction.
    void Replace(const Table& table, const uint8_t* record) override;
    void Delete(const Table& table, const Key& key, const uint8_t* keyValue) override;
    void Load(const Table& table, const uint8_t* records, size_t count) override;
    // Sends what is buffered, builds the indexes of a practice it made, puts the log in its
    // entry-date order when the move added enough of it out of that order, and commits.
    void Commit() override;

  private:
    // The most bytes of COPY text held for a table before they are sent.
    static constexpr size_t kChunk = size_t{1} << 20;

    // Ends the COPY in progress, if any; throws what the server refused.
    void EndCopy();
    // Sends table `t`'s buffered lines (starting its COPY when another is in progress).
    void Send(size_t t);
    void SendAll();
    void BuildIndex(const Table& table, const Key& key);
    void BuildIndexes();

    std::shared_ptr<Connection> c_;
    ServerTransaction transaction_;
    bool makePractice_;
    std::vector<std::string> pending_;  // per table (by place in Tables()), COPY text lines
    size_t copying_ = SIZE_MAX;         // the table whose COPY is in progress, if any
    std::unique_ptr<CopyIn> copy_;
    // The log's key whose order the report walks in (entry date, entry id), and whether the
    // log records came in it.
    static constexpr int16_t kLogOrderKey = 60;
    uint64_t logAdded_ = 0;
    bool logInOrder_ = true;
    std::string lastLogOrder_;
};

}  // namespace qlmdb::internal::pg

#endif

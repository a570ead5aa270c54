// The engine's writer interface, for the tools and tests only (the program itself only reads):
// create a practice database, add, replace and delete records, load many in one transaction.
#ifndef QLMDB_WRITER_H
#define QLMDB_WRITER_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "qlmdb/error.h"

namespace qlmdb {

namespace internal {
class BackendWriter;  // the backend's side of a Writer (internal)
}

using RecordBytes = std::span<const std::byte>;

// Whether `path` names a database server (a postgresql:// or postgres:// URI) rather than a
// folder.
bool IsServerUri(std::string_view path);

// Creates an empty practice database of the current dictionary in `folder` (made with its
// parents when missing), or the schema in the empty server database that `folder` names
// as a postgresql:// URI. Throws Error: Exists when it holds a database already,
// NotADatabase when a server database holds something else, Storage when the files or
// tables cannot be made.
void CreateDatabase(const std::filesystem::path& folder);

// A write transaction: everything added, replaced or deleted through it becomes visible at
// Commit, all at once; destroying it uncommitted leaves the database as it was. One
// transaction at a time per database in a process (a second Begin on the same thread while
// one is open would wait for ever). Readers, in this and other processes, go on meanwhile.
// Records are whole records of the table's length; the keys are built from them.
class Transaction {
  public:
    Transaction(Transaction&&) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();  // aborts when not committed

    // Adds a record. Throws UnknownTable, BadRecord (length), DuplicateKey (names the key).
    void Add(int16_t tableNo, RecordBytes record);
    // Replaces the record with the same primary key (the table's first key). Throws NotFound
    // when none, DuplicateKey when another record has one of its new unique key values.
    void Replace(int16_t tableNo, RecordBytes record);
    // Deletes the record whose unique key `keyNo` equals `keyValue` (record layout, the key's
    // full length). Throws UnknownTable (also for a non-unique key), BadRecord, NotFound.
    void Delete(int16_t keyNo, RecordBytes keyValue);
    // Makes the changes visible. Throws Storage (the changes are then lost).
    void Commit();

  private:
    friend class Writer;
    struct State;
    explicit Transaction(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// A database opened for writing: a folder, whose environment it shares with the engine's
// readers of this process, or a postgresql:// URI, over a connection of its own.
class Writer {
  public:
    // How a writer takes a server database that holds no practice yet: refused
    // (NotADatabase), or taken to be filled by a bulk transaction (BeginBulk).
    enum class Empty { Refused, ToFill };

    // Throws NotADatabase, WrongVersion or Storage.
    explicit Writer(const std::filesystem::path& folder, Empty empty = Empty::Refused);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // A transaction of its own. A transaction whose writes outgrow the database's map is
    // lost with Error (Storage); Write runs it again over a larger map instead.
    Transaction Begin();

    // A transaction for adding many records at once (generate, load, import); on a folder,
    // as Begin. On a server its records stream through COPY: a refused one (a duplicate key
    // value) is reported by a later call or by Commit, naming the key, and ends the
    // transaction, which then keeps nothing. In a server database taken as Empty::ToFill
    // that holds no practice, the transaction makes the practice first and builds its
    // indexes after its records: until it commits, the database stays as empty as it was.
    Transaction BeginBulk();

    // Runs `body` in a transaction and commits it. When the writes outgrow the map, the
    // transaction is ended, the map grown, and `body` run again from the start in a new
    // one, so it must do the same each time it runs. The errors of the Transaction calls,
    // and whatever `body` throws (nothing is committed then).
    void Write(const std::function<void(Transaction& transaction)>& body);

    // Before a Write of about `records` records of the table: makes room for them in the map
    // at once, so that the transaction is not run again for want of it. Only a hint: when the
    // room cannot be had, Write grows the map as it needs. Throws UnknownTable.
    void Reserve(int16_t tableNo, uint64_t records);

    // One-record transactions (run as Write runs them); the errors of the Transaction calls.
    void Add(int16_t tableNo, RecordBytes record);
    void Replace(int16_t tableNo, RecordBytes record);
    void Delete(int16_t keyNo, RecordBytes keyValue);

    // Adds `records` (whole records back to back, a multiple of the record length) to the
    // table in one transaction: all of them, or none when any is refused (the error names
    // the record's index).
    void BulkLoad(int16_t tableNo, RecordBytes records);

    // Calls `visit` with each record of the key's table in the order of key `keyNo`, from one
    // snapshot; the span is valid during the call only. Throws UnknownTable, Storage.
    void ForEach(int16_t keyNo, const std::function<void(RecordBytes record)>& visit) const;
    // The number of records of the table. Throws UnknownTable, Storage.
    uint64_t Count(int16_t tableNo) const;

  private:
    std::unique_ptr<internal::BackendWriter> backend_;
};

}  // namespace qlmdb

#endif

// The seam's side for everything but the XRB reads (storage.h has those): what the writer
// interface, the holds of other modules and XRB_InitDataBase ask of the backend that keeps a
// practice. Each backend lives in a folder of its own (lmdb/, pg/) and is reached only
// through BackendOf.
#ifndef QLMDB_BACKEND_H
#define QLMDB_BACKEND_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "practice.h"
#include "qlmdb/check.h"
#include "qlmdb/dictionary.h"
#include "qlmdb/writer.h"

namespace qlmdb::internal {

// One write transaction: its changes become visible at Commit, all at once; destroyed
// uncommitted, it leaves the practice as it was. A refused change leaves it usable. Records
// are whole records of their table, checked by the caller; the errors are those of
// qlmdb::Transaction.
class BackendTransaction {
  public:
    virtual ~BackendTransaction() = default;
    virtual void Add(const Table& table, const uint8_t* record) = 0;
    virtual void Replace(const Table& table, const uint8_t* record) = 0;
    // `key` is a unique key of `table`; `keyValue` its full length in record layout.
    virtual void Delete(const Table& table, const Key& key, const uint8_t* keyValue) = 0;
    // Adds `count` records back to back: all of them, or none when one is refused (the
    // error names the record's index).
    virtual void Load(const Table& table, const uint8_t* records, size_t count) = 0;
    virtual void Commit() = 0;
};

// A practice opened for writing (and for the writer's reads).
class BackendWriter {
  public:
    virtual ~BackendWriter() = default;
    virtual std::unique_ptr<BackendTransaction> Begin() = 0;
    // A transaction that adds many records (Writer::BeginBulk); by default as Begin.
    virtual std::unique_ptr<BackendTransaction> BeginBulk() { return Begin(); }
    // Runs `attempt` (a whole transaction, begun and committed by it) until it completes;
    // when the backend ran out of room the attempt's transaction is lost, and it runs again
    // after the backend made more.
    virtual void Run(const std::function<void()>& attempt) = 0;
    // A hint before a Run that adds about `records` records of `table`.
    virtual void Reserve(const Table& table, uint64_t records) = 0;
    // Every record of `key`'s table in the order of `key`, from one snapshot.
    virtual void ForEach(const Table& table, const Key& key,
                         const std::function<void(RecordBytes record)>& visit) const = 0;
    virtual uint64_t Count(const Table& table) const = 0;
};

// What another module holds while the object lives: the database hold, or a record's lock.
class Held {
  public:
    virtual ~Held() = default;
};

// What a backend does with the practice that `path` names. The errors are those of the
// public calls each serves (qlmdb/writer.h, qlmdb/holds.h).
class Backend {
  public:
    virtual ~Backend() = default;
    virtual void Create(const std::filesystem::path& path) const = 0;
    virtual std::unique_ptr<BackendWriter> OpenWriter(const std::filesystem::path& path) const = 0;
    // As OpenWriter, and also a database that holds no practice yet, which the writer's
    // first bulk transaction makes one of (Writer::Empty::ToFill); by default as OpenWriter.
    virtual std::unique_ptr<BackendWriter> OpenWriterToFill(
        const std::filesystem::path& path) const {
        return OpenWriter(path);
    }
    virtual std::unique_ptr<Held> HoldDatabase(const std::filesystem::path& path) const = 0;
    // `key` is any key of `table`; `keyValue` its full length in record layout.
    virtual std::unique_ptr<Held> LockRecord(const std::filesystem::path& path, const Table& table,
                                             const Key& key, const uint8_t* keyValue) const = 0;
    // The consistency check of daybrook-db check (CheckDatabase in qlmdb/check.h).
    virtual CheckTotals Check(const std::filesystem::path& path,
                              const std::function<void(const std::string& finding)>& finding,
                              const std::function<void(const std::string& where)>& walking)
        const = 0;
    // For XRB_InitDataBase: an XRB_InitDataBase status; `practice` is set when it is
    // XRB_INIT_READY, `reason` says why when it is not.
    virtual int16_t OpenPractice(std::string_view path, std::shared_ptr<Practice>& practice,
                                 std::string& reason) const = 0;
};

// The backend of the practice at `path`: the server for a postgresql:// URI, the LMDB
// folder for anything else.
const Backend& BackendOf(std::string_view path);

}  // namespace qlmdb::internal

#endif

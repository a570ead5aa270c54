// The other modules of the suite, as far as this engine sees them: a module that holds the
// database exclusively, and a module that holds one record's lock. For `daybrook-db hold` and
// `daybrook-db lock` and for tests. Both work across processes and vanish with their process.
#ifndef QLMDB_HOLDS_H
#define QLMDB_HOLDS_H

#include <cstdint>
#include <filesystem>
#include <memory>

#include "qlmdb/writer.h"

namespace qlmdb {
namespace internal {
class Held;  // what the backend holds (internal)
}

// Both take a folder or a postgresql:// URI.

// Holds the database in `folder` exclusively while the object lives: XRB_SetAccessMode(s, 1)
// in any session, in any process, answers XRB_HELD meanwhile. Throws Error: NotADatabase,
// InUse when a session somewhere is in access mode 1 or 2 (or another hold exists), Storage.
class DatabaseHold {
  public:
    explicit DatabaseHold(const std::filesystem::path& folder);
    ~DatabaseHold();
    DatabaseHold(DatabaseHold&& other) noexcept;
    DatabaseHold& operator=(DatabaseHold&&) = delete;
    DatabaseHold(const DatabaseHold&) = delete;

  private:
    std::unique_ptr<internal::Held> held_;
};

// Locks the record whose key `keyNo` equals `keyValue` (record layout, the key's full length)
// while the object lives: reads of that record by FindRec and by sets answer XRB_BUSY (42)
// in every session, of this process too. Throws Error: NotADatabase, UnknownTable, BadRecord,
// NotFound (no such record), Busy (someone else has it locked), Storage.
class RecordLock {
  public:
    RecordLock(const std::filesystem::path& folder, int16_t keyNo, RecordBytes keyValue);
    ~RecordLock();
    RecordLock(RecordLock&& other) noexcept;
    RecordLock& operator=(RecordLock&&) = delete;
    RecordLock(const RecordLock&) = delete;

  private:
    std::unique_ptr<internal::Held> held_;
};

}  // namespace qlmdb

#endif

// The seam between the XRB calls and where the records live. The local backend is LMDB
// (lmdb_storage.h); a database server backend would implement the same few reads.
#ifndef QLMDB_STORAGE_H
#define QLMDB_STORAGE_H

#include <atomic>
#include <cstdint>
#include <string_view>

#include "qlmdb/dictionary.h"

namespace qlmdb::internal {

// What a set step takes in (prefix, position, placement) and gives back (placement, record,
// found); see Storage::Next.
struct SetStep {
    std::string_view prefix;
    std::string_view position;
    uint64_t placement = 0;
    const uint8_t* record = nullptr;
    std::string_view found;
};

class Storage {
  public:
    // `lockHint` is non-zero while any record may be locked (see RecordLocks).
    explicit Storage(const std::atomic<uint64_t>& lockHint) : lockHint_(lockHint) {}
    virtual ~Storage() = default;

    // False when certainly no record is locked: one load, checked before IsLocked.
    bool LocksMayExist() const { return lockHint_.load(std::memory_order_acquire) != 0; }

    // Finds the record whose key equals `keyValue` (key.length bytes in record layout).
    // Returns XRB_OK with `record` pointing at the stored record (table.recordLength bytes),
    // XRB_NO_RECORD, or XRB_STORAGE. The pointer stays valid until the next call.
    virtual int16_t Find(const Table& table, const Key& key, const uint8_t* keyValue,
                         const uint8_t*& record) = 0;

    // Steps a set: finds the first record whose index key begins with `step.prefix` and
    // comes after `step.position` (from the set's start when it is empty). Returns XRB_OK
    // with `step.record` as for Find and `step.found` its index key (valid as long as the
    // record), XRB_NO_RECORD at the set's end, or XRB_STORAGE. `step.placement` is the
    // storage's mark of where the set's previous step left the storage (0: none): while
    // nothing else has moved it since, in the same snapshot, the step costs one move. The
    // caller keeps it with the set and stores the new mark given back with XRB_OK, along
    // with `found`. The step's state goes by reference: spread over arguments it would be
    // passed on the stack, and reading it back stalls the per-record path.
    virtual int16_t Next(const Table& table, const Key& key, SetStep& step) = 0;

    // Whether another module holds the lock of this record (a record of `table`); one
    // system call, so callers ask only when LocksMayExist.
    virtual bool IsLocked(const Table& table, const uint8_t* record) = 0;

    // Nothing is being read: let go of any snapshot kept between calls.
    virtual void Idle() = 0;

  private:
    const std::atomic<uint64_t>& lockHint_;
};

}  // namespace qlmdb::internal

#endif

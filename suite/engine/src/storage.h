// The seam's reads: what the XRB calls ask of where the records live, implemented by each
// backend (lmdb/lmdb_storage.h, pg/pg_storage.h). The rest of a backend's part is in
// backend.h.
#ifndef QLMDB_STORAGE_H
#define QLMDB_STORAGE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "qlmdb/dictionary.h"
#include "qlmdb32.h"

namespace qlmdb::internal {

// A set and where it stands, kept with the set between its steps (see Storage::Next).
struct SetPlace {
    const Table* table;
    const Key* key;         // a key of the table, whose index the set walks
    std::string prefix;     // what the index keys of its records begin with (encoded)
    std::string rawPrefix;  // when not empty: what their key values begin with, in record
                            // layout (a prefix that ends inside an integer segment)
    std::string position;   // the index key of the last record delivered; empty before any
    // The storage's own: its mark of the set's last step (0 at the start), and the length of
    // the records that the common step delivers as the cursor finds them (kNotPlain: none,
    // as on a key with duplicates, whose index entries are empty).
    static constexpr size_t kNotPlain = SIZE_MAX;
    uint64_t mark = 0;
    size_t plainLength = kNotPlain;
};

// Lock hints: one word per table, at the table's number modulo kLockHintTables, non-zero while
// a record of that table may be locked by another module (see RecordLocks). A backend keeps
// them where the processes that lock records raise them.
inline constexpr size_t kLockHintTables = 512;
using LockHints = std::atomic<uint32_t>[kLockHintTables];

inline size_t LockHintOf(int16_t tableNo) {
    return static_cast<uint16_t>(tableNo) % kLockHintTables;
}

class Storage {
  public:
    explicit Storage(const LockHints& lockHints) : lockHints_(lockHints) {}
    virtual ~Storage() = default;

    // False when certainly no record of `table` is locked: one load, checked before IsLocked.
    bool LocksMayExist(const Table& table) const {
        return lockHints_[LockHintOf(table.number)].load(std::memory_order_acquire) != 0;
    }

    // Finds the record whose key equals `keyValue` (key.length bytes in record layout).
    // Returns XRB_OK with `record` pointing at the record (table.recordLength bytes, in the
    // storage's own buffer or memory), XRB_NO_RECORD, or XRB_STORAGE. The pointer stays valid
    // until the next call.
    virtual int16_t Find(const Table& table, const Key& key, const uint8_t* keyValue,
                         const uint8_t*& record) = 0;
    // As Find, with the record found written into `out` (table.recordLength bytes): a storage
    // that can make the record there saves the copy from its own buffer. On any other answer
    // `out` is left as it was.
    virtual int16_t FindInto(const Table& table, const Key& key, const uint8_t* keyValue,
                             uint8_t* out) {
        const uint8_t* record = nullptr;
        const int16_t status = Find(table, key, keyValue, record);
        if (status == XRB_OK) {
            std::memcpy(out, record, table.recordLength);
        }
        return status;
    }

    // Delivers a set's next record into `record` (recordLength bytes of its table): the first
    // one after `place.position` (from the set's start when it is empty) whose index key
    // begins with `place.prefix` and, when `place.rawPrefix` is set, whose key value begins
    // with it.
    // Returns XRB_OK and moves the place on; XRB_BUSY when another module has that record
    // locked, which is neither delivered nor passed, so the next step reads it again;
    // XRB_NO_RECORD at the set's end; XRB_STORAGE. The storage keeps `place.mark` so that
    // the next step can tell whether it still stands where this one left it, in the same
    // snapshot: then the step costs one move.
    virtual int16_t Next(SetPlace& place, void* record) = 0;

    // Whether another module holds the lock of this record (a record of `table`); one
    // system call at most, so callers ask only when LocksMayExist.
    virtual bool IsLocked(const Table& table, const uint8_t* record) = 0;

    // Nothing is being read: let go of any snapshot kept between calls.
    virtual void Idle() = 0;

  private:
    const LockHints& lockHints_;
};

}  // namespace qlmdb::internal

#endif

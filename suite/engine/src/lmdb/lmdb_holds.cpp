// Holds and record locks of other modules in an LMDB folder, as objects that own their locks.
#include "lmdb_holds.h"

#include <lmdb.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "database.h"
#include "hold_file.h"
#include "key_codec.h"
#include "stored_record.h"

namespace qlmdb::internal {
namespace {

// Takes a hold on the whole database or a lock on one record and returns it as an object whose
// destructor gives it back, so it lasts as long as the caller keeps that object. The hold needs
// only the hold file and does not open the database. A record lock opens it, looks up the record's
// primary index key in a short read transaction, and locks that with the table number, so lockers
// that name one record by different keys meet on the same lock.
class FolderHold final : public Held {
  public:
    explicit FolderHold(int fd) : fd_(fd) {}
    ~FolderHold() override { ::close(fd_); }
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;

  private:
    int fd_;
};

class FolderRecordLock final : public Held {
  public:
    FolderRecordLock(std::shared_ptr<Database> db, int fd) : db_(std::move(db)), fd_(fd) {}
    ~FolderRecordLock() override { db_->locks().Release(fd_); }
    FolderRecordLock(const FolderRecordLock&) = delete;
    FolderRecordLock& operator=(const FolderRecordLock&) = delete;

  private:
    // Keeps the RecordLocks object alive until the destructor has released the descriptor through
    // it.
    std::shared_ptr<Database> db_;
    int fd_;
};

// The primary index key of the record whose `key` equals `encoded`. Throws NotFound, Storage.
std::string PrimaryOf(Database& db, const Table& table, const Key& key, const uint8_t* encoded) {
    MDB_txn* txn = nullptr;
    CheckLmdb(db.BeginTransaction(MDB_RDONLY, &txn), "cannot read");
    MDB_cursor* cursor = nullptr;
    int rc = mdb_cursor_open(txn, db.Index(key), &cursor);
    MDB_val k{key.length, const_cast<uint8_t*>(encoded)};
    MDB_val v{};
    if (rc == 0) {
        // Lands on the first index key not below the value, since a key with duplicates has the
        // primary key behind it and an exact search would miss.
        rc = mdb_cursor_get(cursor, &k, &v, MDB_SET_RANGE);
    }
    std::string primary;
    std::vector<uint8_t> record(table.recordLength);
    if (rc == 0 && k.mv_size >= key.length && std::memcmp(k.mv_data, encoded, key.length) == 0) {
        // With a key length of 4 and an index key of 12 bytes, the last 8 are the primary key.
        if (!key.unique) {
            primary.assign(static_cast<const char*>(k.mv_data) + key.length,
                           k.mv_size - key.length);
        } else if (Expand(v.mv_data, v.mv_size, record.data(), table.recordLength)) {
            primary = IndexKeyOfRecord(table, PrimaryKey(table), record.data());
        } else {
            rc = MDB_CORRUPTED;
        }
    } else if (rc == 0) {
        rc = MDB_NOTFOUND;
    }
    if (cursor != nullptr) {
        mdb_cursor_close(cursor);
    }
    // The primary key is a copy by now; k and v point into the map and hold only until the
    // transaction ends.
    mdb_txn_abort(txn);
    if (rc == MDB_NOTFOUND) {
        throw Error(ErrorKind::NotFound, "no such record in " + std::string(table.name));
    }
    CheckLmdb(rc, "cannot read");
    return primary;
}

}  // namespace

std::unique_ptr<Held> HoldLmdbDatabase(const std::filesystem::path& folder) {
    if (!Database::HasDatabaseFile(folder)) {
        throw Error(ErrorKind::NotADatabase, folder.string() + " holds no practice database");
    }
    const int fd = OpenHoldFile(folder / "hold.lck");
    if (fd < 0) {
        throw Error(ErrorKind::Storage, "cannot open the hold file of " + folder.string());
    }
    // Exclusive, so a session in access mode 1 is enough to refuse it.
    if (!TryHold(fd, true)) {
        ::close(fd);
        throw Error(ErrorKind::InUse, "another module uses the database in " + folder.string());
    }
    return std::make_unique<FolderHold>(fd);
}

std::unique_ptr<Held> LockLmdbRecord(const std::filesystem::path& folder, const Table& table,
                                     const Key& key, const uint8_t* keyValue) {
    std::shared_ptr<Database> db = Database::Open(folder);
    uint8_t encoded[kMaxIndexKey];
    EncodeKeyValue(key, keyValue, encoded);
    // The lookup runs before Acquire, so a missing record throws with no lock taken.
    const int fd = db->locks().Acquire(table.number, PrimaryOf(*db, table, key, encoded));
    if (fd < 0) {
        throw Error(ErrorKind::Busy, "the record is locked already");
    }
    return std::make_unique<FolderRecordLock>(std::move(db), fd);
}

}  // namespace qlmdb::internal

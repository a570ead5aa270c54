// The database hold and record locks of other modules, as objects that own their locks.
#include "qlmdb/holds.h"

#include <lmdb.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "database.h"
#include "hold_file.h"
#include "key_codec.h"
#include "pg_connection.h"
#include "pg_holds.h"
#include "stored_record.h"

namespace qlmdb {

// Objects that take a lock in their constructor and give it up in their destructor, for a folder
// or, when the path is a server URI, through a server-side object. In the folder case fd_ stands
// for the lock, and -1 means there is none; in the server case fd_ stays -1 and server_ owns
// everything. Moving hands the lock over and leaves -1 behind, so it is released once.
DatabaseHold::DatabaseHold(const std::filesystem::path& folder) : fd_(-1) {
    if (internal::pg::IsServerUri(folder.string())) {
        server_ = std::make_unique<internal::pg::ServerHold>(folder.string());
        return;
    }
    if (!Database::HasDatabaseFile(folder)) {
        throw Error(ErrorKind::NotADatabase, folder.string() + " holds no practice database");
    }
    fd_ = internal::OpenHoldFile(folder / "hold.lck");
    if (fd_ < 0) {
        throw Error(ErrorKind::Storage, "cannot open the hold file of " + folder.string());
    }
    // The descriptor is closed by hand on refusal, since the destructor does not run when a
    // constructor throws.
    if (!internal::TryHold(fd_, true)) {
        ::close(fd_);
        throw Error(ErrorKind::InUse, "another module uses the database in " + folder.string());
    }
}

DatabaseHold::DatabaseHold(DatabaseHold&& other) noexcept
    : fd_(other.fd_), server_(std::move(other.server_)) {
    other.fd_ = -1;
}

DatabaseHold::~DatabaseHold() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Finds the record through the given key's index, works out its primary key and locks that, so
// locks taken through different keys of one record meet. With duplicates, the first in index order
// is locked.
RecordLock::RecordLock(const std::filesystem::path& folder, int16_t keyNo, RecordBytes keyValue)
    : fd_(-1) {
    const Key* key = KeyByNumber(keyNo);
    if (key == nullptr) {
        throw Error(ErrorKind::UnknownTable, "no key " + std::to_string(keyNo));
    }
    if (keyValue.size() != key->length) {
        throw Error(ErrorKind::BadRecord, "key " + std::to_string(keyNo) + " values have " +
                                              std::to_string(key->length) + " bytes");
    }
    const Table& table = *TableForNumber(keyNo);
    if (internal::pg::IsServerUri(folder.string())) {
        server_ = std::make_unique<internal::pg::ServerRecordLock>(
            folder.string(), table, *key, reinterpret_cast<const uint8_t*>(keyValue.data()));
        return;
    }
    db_ = Database::Open(folder);
    uint8_t encoded[internal::kMaxIndexKey];
    internal::EncodeKeyValue(*key, reinterpret_cast<const uint8_t*>(keyValue.data()), encoded);

    MDB_txn* txn = nullptr;
    internal::CheckLmdb(db_->BeginTransaction(MDB_RDONLY, &txn), "cannot read");
    MDB_cursor* cursor = nullptr;
    int rc = mdb_cursor_open(txn, db_->Index(*key), &cursor);
    MDB_val k{key->length, encoded};
    MDB_val v{};
    if (rc == 0) {
        // Lands on the first index key not below the encoded value. That may belong to another
        // value, hence the prefix comparison below.
        rc = mdb_cursor_get(cursor, &k, &v, MDB_SET_RANGE);
    }
    std::string primary;
    std::vector<uint8_t> record(table.recordLength);
    if (rc == 0 && k.mv_size >= key->length && std::memcmp(k.mv_data, encoded, key->length) == 0) {
        if (!key->unique) {
            // An index with duplicates stores the key value followed by the primary key: with a
            // 4-byte key, everything from byte 4 on is the primary key.
            primary.assign(static_cast<const char*>(k.mv_data) + key->length,
                           k.mv_size - key->length);
        } else if (internal::Expand(v.mv_data, v.mv_size, record.data(), table.recordLength)) {
            // A unique index holds the packed record as its data, so the primary key is built from
            // the expanded record.
            primary = internal::IndexKeyOfRecord(table, PrimaryKey(table), record.data());
        } else {
            rc = MDB_CORRUPTED;
        }
    } else if (rc == 0) {
        rc = MDB_NOTFOUND;
    }
    if (cursor != nullptr) {
        mdb_cursor_close(cursor);
    }
    // Cursor and transaction are closed before rc is judged, so the throws below leave neither
    // open.
    mdb_txn_abort(txn);
    if (rc == MDB_NOTFOUND) {
        throw Error(ErrorKind::NotFound, "no such record in " + std::string(table.name));
    }
    internal::CheckLmdb(rc, "cannot read");
    fd_ = db_->locks().Acquire(table.number, primary);
    if (fd_ < 0) {
        throw Error(ErrorKind::Busy, "the record is locked already");
    }
}

RecordLock::RecordLock(RecordLock&& other) noexcept
    : db_(std::move(other.db_)), fd_(other.fd_), server_(std::move(other.server_)) {
    other.fd_ = -1;
}

RecordLock::~RecordLock() {
    if (fd_ >= 0) {
        // fd_ is set only after db_ was opened, and both move together, so db_ is present here.
        db_->locks().Release(fd_);
    }
}

}  // namespace qlmdb

// The database hold and record locks of other modules, as objects that own what their
// backend holds.
#include "qlmdb/holds.h"

#include <string>

#include "backend.h"

namespace qlmdb {

// Ties a database hold and a record lock to the lifetime of an object: each constructor asks the
// backend chosen for the folder and keeps the result in held_. The lock first checks its key
// number and value length, so a bad request throws before any backend is asked.
DatabaseHold::DatabaseHold(const std::filesystem::path& folder)
    : held_(internal::BackendOf(folder.string()).HoldDatabase(folder)) {}
DatabaseHold::DatabaseHold(DatabaseHold&& other) noexcept = default;
DatabaseHold::~DatabaseHold() = default;

RecordLock::RecordLock(const std::filesystem::path& folder, int16_t keyNo, RecordBytes keyValue) {
    const Key* key = KeyByNumber(keyNo);
    if (key == nullptr) {
        throw Error(ErrorKind::UnknownTable, "no key " + std::to_string(keyNo));
    }
    // The backend receives a bare pointer without a length, so the size has to match here.
    if (keyValue.size() != key->length) {
        throw Error(ErrorKind::BadRecord, "key " + std::to_string(keyNo) + " values have " +
                                              std::to_string(key->length) + " bytes");
    }
    held_ = internal::BackendOf(folder.string())
                .LockRecord(folder, *TableForNumber(keyNo), *key,
                            reinterpret_cast<const uint8_t*>(keyValue.data()));
}
RecordLock::RecordLock(RecordLock&& other) noexcept = default;
RecordLock::~RecordLock() = default;

}  // namespace qlmdb

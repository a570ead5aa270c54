// The other modules' database hold and record locks in an LMDB folder (see Held in
// backend.h): an flock of the hold file and an fcntl lock of the lock file, which vanish
// with their process.
#ifndef QLMDB_LMDB_HOLDS_H
#define QLMDB_LMDB_HOLDS_H

#include <cstdint>
#include <filesystem>
#include <memory>

#include "backend.h"

namespace qlmdb::internal {

// Throws Error: NotADatabase, InUse, Storage.
std::unique_ptr<Held> HoldLmdbDatabase(const std::filesystem::path& folder);
// Throws Error: NotADatabase, WrongVersion, NotFound, Busy, Storage.
std::unique_ptr<Held> LockLmdbRecord(const std::filesystem::path& folder, const Table& table,
                                     const Key& key, const uint8_t* keyValue);

}  // namespace qlmdb::internal

#endif

// The database hold: an flock on the folder's hold file, shared for sessions in access mode 1,
// exclusive for mode 2 and for the hold of other modules; it vanishes with its process.
#ifndef QLMDB_HOLD_FILE_H
#define QLMDB_HOLD_FILE_H

#include <filesystem>

namespace qlmdb::internal {

// Opens a new description of the hold file; -1 on failure.
int OpenHoldFile(const std::filesystem::path& file);

// Takes (or converts to) the shared or exclusive hold without waiting; false when another
// description's hold conflicts.
bool TryHold(int fd, bool exclusive);

}  // namespace qlmdb::internal

#endif

// Holds over flock, which belongs to the open file description: two sessions of one process
// conflict as two processes do.
#include "hold_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "file_modes.h"

namespace qlmdb::internal {

int OpenHoldFile(const std::filesystem::path& file) {
    return OpenOrCreate(file);
}

bool TryHold(int fd, bool exclusive) {
    return flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

}  // namespace qlmdb::internal

// Record locks shared by the processes of one database folder: a lock is an fcntl lock on one
// byte of the folder's lock file, so it vanishes with its process; a counter in the file's
// first page tells readers whether any lock may exist, so that reads cost no system call
// while none does.
#ifndef QLMDB_RECORD_LOCKS_H
#define QLMDB_RECORD_LOCKS_H

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "shared_word.h"

namespace qlmdb::internal {

class RecordLocks {
  public:
    // Opens (creating when missing) the lock file. Throws Error (Storage).
    explicit RecordLocks(const std::filesystem::path& file);

    // Non-zero while any record may be locked (zero: certainly none), in memory shared by
    // the folder's processes; reading it costs one load, no system call.
    const std::atomic<uint64_t>& Hint() const { return hint_; }

    // Whether the record of table `tableNo` with the encoded primary key `primaryKey` is
    // locked through a file description other than this object's. One system call; clears a
    // hint left behind by dead holders.
    bool IsLocked(int16_t tableNo, std::string_view primaryKey) const;

    // Takes the lock through a new file description and returns it; -1 when someone else
    // has it. Throws Error (Storage). Release with Release(fd).
    int Acquire(int16_t tableNo, std::string_view primaryKey) const;
    void Release(int fd) const;

  private:
    std::filesystem::path path_;
    SharedWord file_;
    std::atomic<uint64_t>& hint_;  // holders that may be alive
};

}  // namespace qlmdb::internal

#endif

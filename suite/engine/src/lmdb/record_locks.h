// Record locks shared by the processes of one database folder: a lock is an fcntl lock on one
// byte of the folder's lock file, so it vanishes with its process. Counts at the start of the
// file, mapped by every process, tell readers which locks may exist (per table, and per slot
// of record hashes), so that a read costs no system call unless its own record may be locked.
#ifndef QLMDB_RECORD_LOCKS_H
#define QLMDB_RECORD_LOCKS_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>

#include "shared_word.h"
#include "storage.h"

namespace qlmdb::internal {

class RecordLocks {
  public:
    // Opens (creating when missing) the lock file; puts down the counts that holders which
    // are all gone left up. Throws Error (Storage).
    explicit RecordLocks(const std::filesystem::path& file);

    // The lock hints of every table, in memory shared by the folder's processes: reading one
    // costs one load, no system call.
    const LockHints& TableHints() const { return counts_.tables; }

    // Whether the record of table `tableNo` with the encoded primary key `primaryKey` is
    // locked through a file description other than this object's. A load of the count of its
    // slot, and one system call when that is not zero (counted in the speed path counts);
    // puts down counts left by dead holders.
    bool IsLocked(int16_t tableNo, std::string_view primaryKey) const;

    // Takes the lock through a new file description and returns it; -1 when someone else
    // has it. Throws Error (Storage). Release with Release(fd).
    int Acquire(int16_t tableNo, std::string_view primaryKey) const;
    void Release(int fd) const;

  private:
    static constexpr size_t kRecordSlots = 8192;
    // The start of the lock file.
    struct Counts {
        std::atomic<uint64_t> holders;  // holders that may be alive
        LockHints tables;               // their locks by table
        alignas(SharedWord::kPageSize) std::atomic<uint32_t> records[kRecordSlots];  // by slot
    };
    // The counts one held lock raised.
    struct Raised {
        size_t table;
        size_t slot;
    };

    // Zeroes every count when no holder is alive (their locks are gone with them).
    void ForgetDeadHolders() const;

    std::filesystem::path path_;
    SharedWord file_;
    Counts& counts_;
    mutable std::mutex mutex_;
    mutable std::map<int, Raised> raised_;  // by the descriptor of each lock this object took
};

}  // namespace qlmdb::internal

#endif

// Record locks over open-file-description fcntl locks (per open file, not per process, so
// two objects in one process exclude each other as two processes do).
#include "record_locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qlmdb/error.h"
#include "speed_counters.h"

namespace qlmdb::internal {
namespace {

constexpr off_t kPresenceByte = 8;        // read-locked by every live holder
constexpr off_t kFirstRecordByte = 4096;  // the records' bytes, apart from the presence byte
constexpr uint64_t kRecordByteSpan = uint64_t{1} << 40;

static_assert(std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<uint64_t>::is_always_lock_free,
              "the counts are shared between processes");

[[noreturn]] void Fail(const std::string& what) {
    throw Error(ErrorKind::Storage, what + ": " + std::strerror(errno));
}

// A 64-bit FNV-1a hash of a record's identity: its lock byte and its count slot.
uint64_t RecordHash(int16_t tableNo, std::string_view primaryKey) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    mix(static_cast<uint8_t>(tableNo));
    mix(static_cast<uint8_t>(static_cast<uint16_t>(tableNo) >> 8));
    for (char c : primaryKey) {
        mix(static_cast<uint8_t>(c));
    }
    return h;
}

off_t RecordByte(uint64_t hash) {
    return kFirstRecordByte + static_cast<off_t>(hash % kRecordByteSpan);
}

struct flock ByteLock(short type, off_t byte) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = byte;
    l.l_len = 1;
    return l;
}

// Whether a lock of `type` on `byte` would conflict with someone's lock.
bool Conflicts(int fd, short type, off_t byte) {
    struct flock l = ByteLock(type, byte);
    if (fcntl(fd, F_OFD_GETLK, &l) != 0) {
        return false;
    }
    return l.l_type != F_UNLCK;
}

// Counts down, never below zero: a count put down meanwhile stays down.
template <typename T>
void CountDown(std::atomic<T>& count) {
    T seen = count.load(std::memory_order_acquire);
    while (seen != 0 && !count.compare_exchange_weak(seen, seen - 1, std::memory_order_acq_rel)) {
    }
}

}  // namespace

RecordLocks::RecordLocks(const std::filesystem::path& file)
    : path_(file), file_(file, sizeof(Counts)), counts_(*static_cast<Counts*>(file_.data())) {
    ForgetDeadHolders();
}

bool RecordLocks::IsLocked(int16_t tableNo, std::string_view primaryKey) const {
    const uint64_t hash = RecordHash(tableNo, primaryKey);
    if (counts_.records[hash % kRecordSlots].load(std::memory_order_acquire) == 0) {
        return false;
    }
    Bump(g_speed.lockChecksAsked);
    if (Conflicts(file_.fd(), F_RDLCK, RecordByte(hash))) {
        return true;
    }
    // Another record of the slot is locked, or a holder died with its counts up.
    ForgetDeadHolders();
    return false;
}

void RecordLocks::ForgetDeadHolders() const {
    if (counts_.holders.load(std::memory_order_acquire) == 0) {
        return;
    }
    // Every live holder read-locks the presence byte, and a new one waits while this write
    // lock is held, so that no count it raises is put down.
    struct flock presence = ByteLock(F_WRLCK, kPresenceByte);
    if (fcntl(file_.fd(), F_OFD_SETLK, &presence) != 0) {
        return;
    }
    for (auto& count : counts_.records) {
        count.store(0, std::memory_order_relaxed);
    }
    for (auto& count : counts_.tables) {
        count.store(0, std::memory_order_relaxed);
    }
    counts_.holders.store(0, std::memory_order_release);
    presence.l_type = F_UNLCK;
    fcntl(file_.fd(), F_OFD_SETLK, &presence);
}

int RecordLocks::Acquire(int16_t tableNo, std::string_view primaryKey) const {
    const int fd = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        Fail("cannot open " + path_.string());
    }
    const uint64_t hash = RecordHash(tableNo, primaryKey);
    struct flock presence = ByteLock(F_RDLCK, kPresenceByte);
    struct flock record = ByteLock(F_WRLCK, RecordByte(hash));
    if (fcntl(fd, F_OFD_SETLKW, &presence) != 0) {
        ::close(fd);
        Fail("cannot lock " + path_.string());
    }
    if (fcntl(fd, F_OFD_SETLK, &record) != 0) {
        const bool taken = errno == EAGAIN || errno == EACCES;
        ::close(fd);
        if (taken) {
            return -1;
        }
        Fail("cannot lock " + path_.string());
    }
    // Raised only after the lock is taken, so that a reader who sees a count finds the lock.
    const Raised raised{LockHintOf(tableNo), hash % kRecordSlots};
    counts_.records[raised.slot].fetch_add(1, std::memory_order_acq_rel);
    counts_.tables[raised.table].fetch_add(1, std::memory_order_acq_rel);
    counts_.holders.fetch_add(1, std::memory_order_acq_rel);
    const std::lock_guard guard(mutex_);
    raised_[fd] = raised;
    return fd;
}

void RecordLocks::Release(int fd) const {
    const std::lock_guard guard(mutex_);
    const auto it = raised_.find(fd);
    if (it != raised_.end()) {
        CountDown(counts_.holders);
        CountDown(counts_.tables[it->second.table]);
        CountDown(counts_.records[it->second.slot]);
        raised_.erase(it);
    }
    ::close(fd);
}

}  // namespace qlmdb::internal

// Record locks over open-file-description fcntl locks (per open file, not per process, so
// two objects in one process exclude each other as two processes do).
#include "record_locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qlmdb/error.h"

namespace qlmdb::internal {
namespace {

constexpr off_t kPresenceByte = 8;        // read-locked by every live holder
constexpr off_t kFirstRecordByte = 4096;  // after the page of the hint
constexpr uint64_t kRecordByteSpan = uint64_t{1} << 40;

[[noreturn]] void Fail(const std::string& what) {
    throw Error(ErrorKind::Storage, what + ": " + std::strerror(errno));
}

// The byte that stands for a record: a 64-bit FNV-1a hash of its identity.
off_t RecordByte(int16_t tableNo, std::string_view primaryKey) {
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
    return kFirstRecordByte + static_cast<off_t>(h % kRecordByteSpan);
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

}  // namespace

RecordLocks::RecordLocks(const std::filesystem::path& file)
    : path_(file), file_(file), hint_(file_.word()) {}

bool RecordLocks::IsLocked(int16_t tableNo, std::string_view primaryKey) const {
    if (Conflicts(file_.fd(), F_RDLCK, RecordByte(tableNo, primaryKey))) {
        return true;
    }
    // Holders that died left the hint up; when no holder is alive, put it down. A holder
    // raises the hint only after taking its locks, so a holder that arrives meanwhile
    // changes the hint and the exchange fails.
    uint64_t seen = hint_.load(std::memory_order_acquire);
    if (seen != 0 && !Conflicts(file_.fd(), F_WRLCK, kPresenceByte)) {
        hint_.compare_exchange_strong(seen, 0, std::memory_order_acq_rel);
    }
    return false;
}

int RecordLocks::Acquire(int16_t tableNo, std::string_view primaryKey) const {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        Fail("cannot open " + path_.string());
    }
    struct flock presence = ByteLock(F_RDLCK, kPresenceByte);
    struct flock record = ByteLock(F_WRLCK, RecordByte(tableNo, primaryKey));
    if (fcntl(fd, F_OFD_SETLK, &presence) != 0) {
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
    hint_.fetch_add(1, std::memory_order_acq_rel);
    return fd;
}

void RecordLocks::Release(int fd) const {
    uint64_t seen = hint_.load(std::memory_order_acquire);
    while (seen != 0 && !hint_.compare_exchange_weak(seen, seen - 1, std::memory_order_acq_rel)) {
    }
    ::close(fd);
}

}  // namespace qlmdb::internal

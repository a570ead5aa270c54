// Private files under flock: open without following links, check owner and mode, then lock.
#include "locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "corvane/users.h"
#include "private_folder.h"

namespace corvane::detail {
namespace {

// The constructor opens or creates the file, checks the open descriptor and takes the lock; Read
// and Write then work through that descriptor until the destructor closes it. A failed check or
// lock closes the descriptor and throws, so a constructed object holds the lock. kMaxContent
// bounds both the size accepted at opening and what Read can return.
constexpr off_t kMaxContent = 4096;

}  // namespace

LockedFile::LockedFile(const std::string& path) : path_(path) {
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        MakePrivateFolder(path.substr(0, slash));
    }
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        throw UsersFileError(path + ": " + std::strerror(errno));
    }
    struct stat info {};
    std::string why;
    // fstat asks about the descriptor, not the path, so the checks hold for the very file opened
    // even if the name is replaced meanwhile.
    if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a regular file";
    } else if ((info.st_mode & 077) != 0 || info.st_uid != geteuid()) {
        why = "must belong to this user and have mode 0600 (chmod 600)";
    } else if (info.st_size > kMaxContent) {
        why = "too large";
    }
    // A signal (EINTR) leaves why empty, so the wait starts again; another error fills why and
    // ends the loop.
    while (why.empty() && flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            why = std::string("cannot be locked: ") + std::strerror(errno);
        }
    }
    // No destructor runs for a constructor that throws, so fd_ is closed here.
    if (!why.empty()) {
        close(fd_);
        throw UsersFileError(path + ": " + why);
    }
}

LockedFile::~LockedFile() {
    close(fd_);  // releases the lock
}

std::string LockedFile::Read() const {
    char buffer[kMaxContent];
    const ssize_t got = pread(fd_, buffer, sizeof buffer, 0);
    if (got < 0) {
        throw UsersFileError(path_ + ": " + std::strerror(errno));
    }
    return std::string(buffer, static_cast<std::size_t>(got));
}

void LockedFile::Write(const std::string& content) const {
    // Without the truncation a shorter text would keep the old tail: "12" written over "345" would
    // read "125".
    if (ftruncate(fd_, 0) != 0 ||
        pwrite(fd_, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size())) {
        throw UsersFileError(path_ + ": cannot write: " + std::strerror(errno));
    }
}

}  // namespace corvane::detail

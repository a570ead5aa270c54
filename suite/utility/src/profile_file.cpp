// The trusted read of a profile file: opened without following a link and without waiting on
// a FIFO, checked on its descriptor, read up to a bound.
#include "profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane::detail {
namespace {

// Turns a path into either the file's bytes or a one-line reason for refusing them. The checks
// look at the open descriptor and not at the path, so the file that was checked is the one that is
// read, even if the name is pointed elsewhere meanwhile. The first reason found stays in why,
// which keeps the read loop from starting or ends it.
constexpr size_t kMaxProfileSize = 64 * 1024;

ProfileText Refused(const std::string& why) {
    return ProfileText{{}, why};
}

}  // namespace

ProfileText ReadProfileFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return {};
        }
        return Refused(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    }
    struct stat info {};
    std::string why;
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        why = "it is not a regular file";
    } else if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        why = "it belongs to another user";
    } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = "others may write to it (chmod go-w)";
    } else if (static_cast<size_t>(info.st_size) > kMaxProfileSize) {
        why = "it is larger than 64 KiB";
    }
    ProfileText text;
    char chunk[4096];
    // Counts the bytes itself, as st_size is only a snapshot: with 61440 bytes held, 4096 more
    // make exactly 65536 and are kept, and one byte beyond that refuses the file.
    while (why.empty()) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            why = std::strerror(errno);
        } else if (got == 0) {
            break;
        } else if (text.content.size() + static_cast<size_t>(got) > kMaxProfileSize) {
            why = "it is larger than 64 KiB";  // it grew while read
        } else {
            text.content.append(chunk, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    // A failure partway also drops the bytes gathered so far.
    return why.empty() ? text : Refused(why);
}

}  // namespace corvane::detail

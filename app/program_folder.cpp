// The trust check of the program folder, made on descriptors before anything is loaded.
#include "app/program_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "netwrapper.h"

OwnedDescriptor::~OwnedDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

OwnedDescriptor& OwnedDescriptor::operator=(OwnedDescriptor&& other) noexcept {
    if (this != &other) {
        OwnedDescriptor old(fd_);
        fd_ = other.Release();
    }
    return *this;
}

int OwnedDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Why the entry that info describes may not steer what is loaded; empty when it may.
// subject names it in the sentence.
std::string Untrusted(const struct stat& info, const std::string& subject, bool stickyAllowed) {
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        return subject + " belongs to another user";
    }
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (othersWrite && !(stickyAllowed && (info.st_mode & S_ISVTX) != 0)) {
        return "others may write to " + subject + " (chmod go-w)";
    }
    return {};
}

// Why name in the folder at at could not be opened as the kind wanted; empty when it is
// missing (nothing to load, not a refusal).
std::string OpenFailure(int at, const char* name, const std::string& subject, const char* kind) {
    const int error = errno;
    if (error == ENOENT) {
        return {};
    }
    struct stat info {};
    if ((error == ELOOP || error == ENOTDIR) &&
        ::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return subject +
               (S_ISLNK(info.st_mode) ? " is a symbolic link" : " is not " + std::string(kind));
    }
    return subject + ": " + std::strerror(error);
}

// The folder at path (a full path without links), opened from / one name at a time, each
// folder checked before the next is looked up in it. Not valid when it is refused
// (refusal says why) or missing.
OwnedDescriptor OpenCheckedFolder(const std::string& path, std::string* refusal) {
    OwnedDescriptor current(::open("/", kFolderFlags));
    std::string walked = "/";
    size_t start = 1;
    while (current.valid()) {
        const bool last = start >= path.size();
        struct stat info {};
        if (::fstat(current.get(), &info) != 0) {
            *refusal = walked + ": " + std::strerror(errno);
            return {};
        }
        *refusal = Untrusted(info, last ? "it" : walked, /*stickyAllowed=*/!last);
        if (!refusal->empty() || last) {
            return refusal->empty() ? std::move(current) : OwnedDescriptor();
        }
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        const bool nextIsLast = end >= path.size();
        const std::string subject = nextIsLast ? "it" : path.substr(0, end);
        OwnedDescriptor next(::openat(current.get(), name.c_str(), kFolderFlags));
        if (!next.valid()) {
            *refusal = OpenFailure(current.get(), name.c_str(), subject, "a folder");
            return {};
        }
        current = std::move(next);
        walked = path.substr(0, end);
        start = end + 1;
    }
    *refusal = std::string("/: ") + std::strerror(errno);
    return {};
}

}  // namespace

ProgramFolder OpenProgramFolder(const std::string& folder) {
    ProgramFolder result;
    if (folder.empty() || folder[0] != '/') {
        // A relative folder would name a place under whatever folder is current.
        result.refusal = "it is not a full path";
        return result;
    }
    // The links are resolved first; the walk below then follows none, so a link put in
    // after this point is refused rather than followed.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr),
                                                               &std::free);
    if (resolved == nullptr) {
        if (errno != ENOENT) {
            result.refusal = std::strerror(errno);
        }
        return result;
    }
    result.folder = OpenCheckedFolder(resolved.get(), &result.refusal);
    if (!result.folder.valid()) {
        return result;
    }
    const std::string subject = std::string("its ") + NETWRAPPER_FILE_NAME;
    // Not blocking: a FIFO put in its place is refused below, not waited on.
    OwnedDescriptor library(::openat(result.folder.get(), NETWRAPPER_FILE_NAME,
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!library.valid()) {
        result.refusal =
            OpenFailure(result.folder.get(), NETWRAPPER_FILE_NAME, subject, "a regular file");
        return result;
    }
    struct stat info {};
    if (::fstat(library.get(), &info) != 0) {
        result.refusal = subject + ": " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        result.refusal = subject + " is not a regular file";
    } else {
        result.refusal = Untrusted(info, subject, /*stickyAllowed=*/false);
    }
    if (result.refusal.empty()) {
        result.library = std::move(library);
    }
    return result;
}

// Folders and files of a practice database with the modes their folder calls for.
#include "file_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qlmdb/error.h"

namespace qlmdb::internal {
namespace {

constexpr mode_t kGroupAll = S_IRWXG;

bool OpenToGroup(const std::filesystem::path& folder) {
    struct stat info {};
    const std::filesystem::path place = folder.empty() ? "." : folder;
    return ::stat(place.c_str(), &info) == 0 && (info.st_mode & kGroupAll) == kGroupAll;
}

[[noreturn]] void Fail(const std::string& what) {
    throw Error(ErrorKind::Storage, what + ": " + std::strerror(errno));
}

}  // namespace

mode_t FileModeIn(const std::filesystem::path& folder) {
    return OpenToGroup(folder) ? 0660 : 0600;
}

void MakeFolders(const std::filesystem::path& folder) {
    const std::filesystem::path parent = folder.parent_path();
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            errno = ENOTDIR;
            Fail("cannot make " + folder.string());
        }
        return;
    }
    if (!parent.empty() && parent != folder) {
        MakeFolders(parent);
    }
    const mode_t mode = OpenToGroup(parent) ? 0770 : 0700;
    if (::mkdir(folder.c_str(), mode) != 0) {
        if (errno == EEXIST) {
            return;  // made by another process meanwhile
        }
        Fail("cannot make " + folder.string());
    }
    if (::chmod(folder.c_str(), mode) != 0) {
        Fail("cannot make " + folder.string());
    }
}

int OpenOrCreate(const std::filesystem::path& file) {
    const mode_t mode = FileModeIn(file.parent_path());
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
        if (::fchmod(fd, mode) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        return fd;
    }
    if (errno != EEXIST) {
        return -1;
    }
    return ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
}

void SetModeOfNewFile(const std::filesystem::path& file) {
    if (::chmod(file.c_str(), FileModeIn(file.parent_path())) != 0) {
        Fail("cannot set the mode of " + file.string());
    }
}

}  // namespace qlmdb::internal

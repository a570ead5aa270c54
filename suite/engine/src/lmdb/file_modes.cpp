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

bool OpenToGroup(const std::filesystem::path& folder, struct stat& info) {
    const std::filesystem::path place = folder.empty() ? "." : folder;
    return ::stat(place.c_str(), &info) == 0 && (info.st_mode & kGroupAll) == kGroupAll;
}

[[noreturn]] void Fail(const std::string& what) {
    throw Error(ErrorKind::Storage, what + ": " + std::strerror(errno));
}

}  // namespace

mode_t FileModeIn(const std::filesystem::path& folder) {
    struct stat info {};
    return OpenToGroup(folder, info) ? 0660 : 0600;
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
    const bool shared = OpenToGroup(parent, info);
    // A folder made inside a setgid group folder keeps the bit, so that its files belong to
    // that group too.
    const mode_t mode = shared ? 0770 | (info.st_mode & S_ISGID) : 0700;
    if (::mkdir(folder.c_str(), mode) != 0) {
        if (errno == EEXIST) {
            return;  // made by another process meanwhile
        }
        Fail("cannot make " + folder.string());
    }
    // Through a descriptor of the folder just made, never a link put in its place.
    if (!WithDescriptor(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW,
                        [mode](int fd) { return ::fchmod(fd, mode) == 0; })) {
        Fail("cannot make " + folder.string());
    }
}

bool WithDescriptor(const std::filesystem::path& path, int flags,
                    const std::function<bool(int)>& act) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool done = act(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return done;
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

}  // namespace qlmdb::internal

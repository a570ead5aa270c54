// Staging folders, locked by their process with flock on the folder itself: the lock goes
// with the process, and the pid in the name tells a maker that has not yet taken it.
#include "qlmdb/staging.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

#include "database.h"
#include "file_modes.h"
#include "folder_trust.h"
#include "qlmdb/error.h"

namespace qlmdb {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFilling = ".filling-";
constexpr std::string_view kPacking = ".packing-";

// The pid in the name of a staging folder; none for any other name.
std::optional<pid_t> PidOfStaging(const std::string& name) {
    for (const std::string_view prefix : {kFilling, kPacking}) {
        if (name.size() > prefix.size() && name.size() <= prefix.size() + 9 &&
            name.compare(0, prefix.size(), prefix) == 0 &&
            name.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
            return static_cast<pid_t>(std::stol(name.substr(prefix.size())));
        }
    }
    return std::nullopt;
}

int OpenFolder(const fs::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Whether no process holds the lock of the staging folder (false when it cannot be opened).
bool Unlocked(const fs::path& staging) {
    const int fd = OpenFolder(staging);
    if (fd < 0) {
        return false;
    }
    const bool unlocked = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return unlocked;
}

bool ProcessIsGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Whether `entry` is a staging folder whose process is gone.
bool IsDeadStaging(const fs::directory_entry& entry) {
    const std::optional<pid_t> pid = PidOfStaging(entry.path().filename().string());
    return pid && Unlocked(entry.path()) && ProcessIsGone(*pid);
}

[[noreturn]] void Fail(const std::string& what) {
    throw Error(ErrorKind::Storage, what + ": " + std::strerror(errno));
}

}  // namespace

StagingFolder::StagingFolder(const fs::path& folder, Purpose purpose)
    : path_(folder / (std::string(purpose == Purpose::Filling ? kFilling : kPacking) +
                      std::to_string(::getpid()))) {
    internal::MakeFolders(folder);
    internal::CheckPracticeFolder(folder);
    std::error_code error;
    if (fs::symlink_status(path_, error).type() != fs::file_type::not_found) {
        // Left by a dead process that had this pid, unless another one holds it.
        if (!Unlocked(path_)) {
            errno = EEXIST;
            Fail("cannot make " + path_.string());
        }
        fs::remove_all(path_, error);
    }
    internal::MakeFolders(path_);
    fd_ = OpenFolder(path_);
    if (fd_ < 0) {
        Fail("cannot open " + path_.string());
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int cause = errno;
        ::close(fd_);
        errno = cause;
        Fail("cannot lock " + path_.string());
    }
}

StagingFolder::~StagingFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
    ::close(fd_);
}

void RemoveDeadStagingFolders(const fs::path& folder) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (IsDeadStaging(entry)) {
            fs::remove_all(entry.path(), error);
        }
    }
}

bool MakingWasCutShort(const fs::path& folder) {
    if (Database::HasDatabaseFile(folder)) {
        return false;
    }
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (IsDeadStaging(entry)) {
            return true;
        }
    }
    return false;
}

std::string CutShortText(const fs::path& folder) {
    return folder.string() + " was not completed: remove it and run load again";
}

}  // namespace qlmdb

// The owner and the files of a practice folder, checked before the engine opens any of them.
#include "folder_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qlmdb/error.h"

namespace qlmdb::internal {
namespace {

// Judges a practice folder by its stat data alone, opening nothing: first who owns the folder,
// with the group membership test as the second way in, then each known file name inside it. The
// first failed test ends the check with a Storage error.
bool InMyGroups(gid_t gid) {
    if (gid == ::getegid()) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<size_t>(std::max(count, 0)));
    // A failed count of -1 leaves the list empty and fails here again, so the answer is no.
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

[[noreturn]] void Refuse(const std::string& what) {
    throw Error(ErrorKind::Storage, what);
}

}  // namespace

void CheckPracticeFolder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        Refuse("cannot examine " + folder.string() + ": " + std::strerror(errno));
    }
    // All three group bits are needed: 0770 qualifies, 0750 does not and leaves only the owner
    // accepted.
    const bool groupFolder = (info.st_mode & S_IRWXG) == S_IRWXG && InMyGroups(info.st_gid);
    if (info.st_uid != ::geteuid() && !groupFolder) {
        Refuse(folder.string() + " belongs to another user (" + std::to_string(info.st_uid) +
               ") and is not a folder of one of your groups: the engine opens none");
    }
    for (const char* name : {kDataFile, kLockFile, kHoldFile, kRecordLocksFile, kCommitsFile}) {
        const std::filesystem::path file = folder / name;
        // lstat describes the link itself; stat would describe its target, and the link test below
        // could not succeed.
        if (::lstat(file.c_str(), &info) != 0) {
            continue;  // made when it is needed, never through a link
        }
        if (S_ISLNK(info.st_mode)) {
            Refuse(file.string() + " is a symbolic link: a practice folder holds none");
        }
        if (!S_ISREG(info.st_mode)) {
            Refuse(file.string() + " is not a regular file");
        }
    }
}

}  // namespace qlmdb::internal

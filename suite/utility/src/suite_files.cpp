// QLM_SuiteFileAt: whether a name that a program is about to write names one of the suite's
// own files, checked by identity (device and inode), so that no other path, link or hard
// link to them passes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "corvane/home.h"
#include "qlm32.h"
#include "server_link.h"

namespace {

// The files of the suite's folder that steer or record the suite.
constexpr const char* kSuiteFileNames[] = {"CORVANE.INI", "users", "users.lock",
                                           "users.failures", "audit.jsonl"};
// Far more folders than any path has: the walk up to / ends long before.
constexpr int kMaxDepth = 4096;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder open at folderFd is folder itself or lies anywhere below it.
bool IsWithin(int folderFd, const std::string& folder) {
    struct stat target {};
    if (stat(folder.c_str(), &target) != 0) {
        return false;
    }
    int fd = dup(folderFd);
    bool within = false;
    for (int depth = 0; fd >= 0 && depth < kMaxDepth && !within; ++depth) {
        struct stat here {};
        int parent = -1;
        if (fstat(fd, &here) == 0) {
            within = SameFile(here, target);
            parent = within ? -1 : openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat above {};
            if (parent >= 0 && (fstat(parent, &above) != 0 || SameFile(above, here))) {
                close(parent);  // / is its own parent: the walk is over
                parent = -1;
            }
        }
        close(fd);
        fd = parent;
    }
    if (fd >= 0) {
        close(fd);
    }
    return within;
}

}  // namespace

extern "C" int16_t QLM_SuiteFileAt(int folderFd, const char* name) {
    const std::string home = corvane::SuiteHome();
    struct stat folder {};
    struct stat homeFolder {};
    const bool inHome = fstat(folderFd, &folder) == 0 &&
                        stat(home.c_str(), &homeFolder) == 0 && SameFile(folder, homeFolder);
    struct stat named {};
    const bool exists = fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0;
    for (const char* suiteName : kSuiteFileNames) {
        struct stat suiteFile {};
        if ((inHome && std::string(name) == suiteName) ||
            (exists && stat((home + "/" + suiteName).c_str(), &suiteFile) == 0 &&
             SameFile(named, suiteFile))) {
            return 1;
        }
    }
    if (!corvane::detail::PracticeServerUri()) {
        char data[4096] = {};
        QLM_GetDataPath(data, sizeof data);
        if (IsWithin(folderFd, data)) {
            return 2;
        }
    }
    return 0;
}

// Reading /proc/self/maps for the mapping of one file.
#include "file_mapping.h"

#include <sys/sysmacros.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace qlmdb::internal {

// Walks the process's mapping list and stops at the first entry whose device and inode both match,
// so a file mapped in several pieces yields the lowest one; start and length stay untouched when
// the answer is false.
bool FindMapping(const struct stat& st, char*& start, size_t& length) {
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr) {
        return false;
    }
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps) != nullptr) {
        uintptr_t from = 0;
        uintptr_t to = 0;
        unsigned devMajor = 0;
        unsigned devMinor = 0;
        uint64_t inode = 0;
        // Permissions and offset are skipped and not counted, so 5 means both addresses, the
        // device and the inode were read.
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %x:%x %" SCNu64, &from, &to,
                        &devMajor, &devMinor, &inode) == 5 &&
            inode == st.st_ino && devMajor == major(st.st_dev) && devMinor == minor(st.st_dev)) {
            start = reinterpret_cast<char*>(from);
            length = to - from;
            found = true;
        }
    }
    std::fclose(maps);
    return found;
}

}  // namespace qlmdb::internal

// The mapped file of a loaded library, found through its dynamic section's address.
#include "loaded_library.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <fstream>
#include <sstream>

namespace daybrook::testing {

std::string MappedFileOf(void* module) {
    link_map* map = nullptr;
    if (module == nullptr || ::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return "";
    }
    const auto address = reinterpret_cast<std::uintptr_t>(map->l_ld);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // start-end perms offset dev inode path
        std::istringstream fields(line);
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::string perms, offset, dev, inode, path;
        fields >> std::hex >> start >> dash >> end >> perms >> offset >> dev >> inode;
        std::getline(fields >> std::ws, path);
        if (address >= start && address < end) {
            return path;
        }
    }
    return "";
}

}  // namespace daybrook::testing

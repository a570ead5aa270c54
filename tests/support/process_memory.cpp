// Looking for a text in another process's writable memory, one mapping at a time.
#include "tests/support/process_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace daybrook::testing {
namespace {

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::string name;
};

// The writable mappings of pid, as its maps file lists them.
std::vector<Mapping> WritableMappings(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/maps";
    std::ifstream maps(path);
    if (!maps) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<Mapping> writable;
    for (std::string line; std::getline(maps, line);) {
        // start-end perms offset device inode [name]
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, name;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, name);
        if (perms.size() < 2 || perms[1] != 'w') {
            continue;
        }
        const std::size_t dash = range.find('-');
        writable.push_back({std::stoull(range.substr(0, dash), nullptr, 16),
                            std::stoull(range.substr(dash + 1), nullptr, 16), name});
    }
    return writable;
}

// Reads as much of [start, start + size) as the process lets be read; the rest stays zero.
std::string ReadMapping(int mem, std::uintptr_t start, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            pread(mem, bytes.data() + done, size - done, static_cast<off_t>(start + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // An unreadable page (a device mapping, a guard): go on after it.
            done += std::min<std::size_t>(size - done, static_cast<std::size_t>(getpagesize()));
            continue;
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace

MemoryScan FindInWritableMemory(pid_t pid, std::string_view text, std::size_t maxMappingBytes) {
    const std::vector<Mapping> mappings = WritableMappings(pid);
    const std::string path = "/proc/" + std::to_string(pid) + "/mem";
    const int mem = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0) {
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    }
    MemoryScan scan;
    for (const Mapping& mapping : mappings) {
        const std::size_t size = mapping.end - mapping.start;
        if (size > maxMappingBytes) {
            continue;
        }
        const std::string bytes = ReadMapping(mem, mapping.start, size);
        scan.bytesRead += size;
        for (std::size_t at = bytes.find(text); at != std::string::npos;
             at = bytes.find(text, at + 1)) {
            scan.hits.push_back({mapping.start + at, mapping.name});
        }
    }
    close(mem);
    return scan;
}

}  // namespace daybrook::testing

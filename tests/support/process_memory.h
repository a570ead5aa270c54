// For tests: looking for a text in the writable memory of another process (one of the
// test's children, best stopped), through /proc/PID/maps and /proc/PID/mem.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace daybrook::testing {

struct MemoryHit {
    std::uintptr_t address = 0;
    std::string mapping;  // the mapping's name in /proc/PID/maps ("[heap]", a path, or "")
};

struct MemoryScan {
    std::vector<MemoryHit> hits;  // every place where the text starts
    std::size_t bytesRead = 0;    // how much memory was looked through
};

// Every occurrence of text in the writable mappings of process pid that are at most
// maxMappingBytes long (larger ones, such as a sanitizer's shadow memory, are skipped).
// Throws std::runtime_error when the process's maps or memory cannot be opened.
MemoryScan FindInWritableMemory(pid_t pid, std::string_view text, std::size_t maxMappingBytes);

}  // namespace daybrook::testing

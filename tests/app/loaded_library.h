// For the loader's tests: which file a loaded library was mapped from, whatever name it was
// loaded under (a descriptor's name says nothing of the file).
#pragma once

#include <string>

namespace daybrook::testing {

// The path of the file that module (a dlopen handle) is mapped from, as the system lists the
// process's mappings; empty when module is null or its mapping is not found.
std::string MappedFileOf(void* module);

}  // namespace daybrook::testing

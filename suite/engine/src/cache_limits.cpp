// Cache budgets read from the environment when a session starts.
#include "cache_limits.h"

#include <cstdlib>

namespace qlmdb::internal {

size_t MebibytesFromEnvironment(const char* variable, size_t defaultMiB) {
    const char* text = std::getenv(variable);
    const size_t mib =
        text != nullptr && *text != 0 ? std::strtoull(text, nullptr, 10) : defaultMiB;
    return mib << 20;
}

}  // namespace qlmdb::internal

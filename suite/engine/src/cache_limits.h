// The engine's cache budgets, in MiB from the environment: a test (or a tight machine) makes
// them small, 0 keeps nothing.
#ifndef QLMDB_CACHE_LIMITS_H
#define QLMDB_CACHE_LIMITS_H

#include <cstddef>

namespace qlmdb::internal {

// The bytes that `variable` names in MiB, or `defaultMiB` MiB when it is unset or empty.
size_t MebibytesFromEnvironment(const char* variable, size_t defaultMiB);

}  // namespace qlmdb::internal

#endif

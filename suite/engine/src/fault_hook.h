// The engine's side of fault injection: one predictable branch per XRB call while it is off.
#ifndef QLMDB_FAULT_HOOK_H
#define QLMDB_FAULT_HOOK_H

#include <cstdint>
#include <string_view>

#include "qlmdb/faults.h"

namespace qlmdb::internal {

// Hidden, as the engine's other process-wide state: read directly, not through the GOT.
[[gnu::visibility("hidden")]] extern bool g_faultsOn;

// Counts the call and answers the status a rule injects for it, or 0. key is the call's key
// value when it has 4 bytes or more, else nullptr (no rule with a key= then applies).
int16_t CountAndInject(faults::Call call, const void* key);

// Stops the process (SIGSTOP) when QLMDB_STOP_AT names `point`, so that a test can kill it there.
void StopPoint(std::string_view point);

inline int16_t InjectedStatus(faults::Call call, const void* key = nullptr) {
    if (g_faultsOn) [[unlikely]] {
        return CountAndInject(call, key);
    }
    return 0;
}

}  // namespace qlmdb::internal

#endif

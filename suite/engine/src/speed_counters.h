// The counters behind qlmdb/speed_paths.h: bumped on the per-record paths, so a bump is a
// plain load and store (the XRB calls come from one thread), not a locked add.
#ifndef QLMDB_SPEED_COUNTERS_H
#define QLMDB_SPEED_COUNTERS_H

#include <atomic>
#include <cstdint>

namespace qlmdb::internal {

struct SpeedCounters {
    std::atomic<uint64_t> cacheHits{0};
    std::atomic<uint64_t> cacheFills{0};
    std::atomic<uint64_t> tableFills{0};
    std::atomic<uint64_t> cacheDrops{0};
    std::atomic<uint64_t> cachePrefetches{0};
    std::atomic<uint64_t> mapTrims{0};
    std::atomic<uint64_t> pagesReadAhead{0};
    std::atomic<uint64_t> tablesReadWhole{0};
    std::atomic<uint64_t> lockChecksAsked{0};
};

extern SpeedCounters g_speed;

inline void Bump(std::atomic<uint64_t>& counter) {
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

}  // namespace qlmdb::internal

#endif

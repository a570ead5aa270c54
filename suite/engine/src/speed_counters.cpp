// The process's speed path counters, and their reading for tests and benchmarks.
#include "speed_counters.h"

#include "qlmdb/speed_paths.h"

namespace qlmdb {
namespace internal {

SpeedCounters g_speed;

}  // namespace internal

SpeedPathCounts SpeedPaths() {
    const auto read = [](const std::atomic<uint64_t>& c) {
        return c.load(std::memory_order_relaxed);
    };
    const internal::SpeedCounters& s = internal::g_speed;
    return {read(s.cacheHits),      read(s.cacheFills),      read(s.tableFills),
            read(s.cacheDrops),     read(s.cachePrefetches), read(s.mapTrims),
            read(s.pagesReadAhead), read(s.tablesReadWhole), read(s.lockChecksAsked)};
}

}  // namespace qlmdb

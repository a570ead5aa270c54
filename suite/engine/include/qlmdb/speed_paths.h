// How often the engine's speed paths ran in this process, for tests and benchmarks: a test
// can show that the path it is about ran, so that a path switched off fails a test instead of
// only making the report slower.
#ifndef QLMDB_SPEED_PATHS_H
#define QLMDB_SPEED_PATHS_H

#include <cstdint>

namespace qlmdb {

struct SpeedPathCounts {
    uint64_t cacheHits = 0;       // finds answered by the read cache, without a B-tree search
    uint64_t cacheFills = 0;      // answers of finds the read cache took in
    uint64_t tableFills = 0;      // indexes walked whole into the read cache
    uint64_t cacheDrops = 0;      // a key's entries let go by a read cache that was full
    // Places of the read cache, or of a table a server session keeps, that a walk's step
    // started loading for the records its record refers to.
    uint64_t cachePrefetches = 0;
    uint64_t mapTrims = 0;        // checks of the map that let walked pages go
    uint64_t pagesReadAhead = 0;  // set pages asked of a server before the walk reached them
    uint64_t tablesReadWhole = 0;  // tables a server session read whole and kept
    // Reads whose record lock check asked the kernel (the counts of a folder's record locks
    // said that a lock may be the record's); every other read's check was a load or two.
    uint64_t lockChecksAsked = 0;
};

// The counts since the process started (every session and backend). Reading them costs
// nothing; they count the XRB calls' thread.
SpeedPathCounts SpeedPaths();

}  // namespace qlmdb

#endif

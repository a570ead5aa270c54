// What the server backend costs: the round trips this process made to the practice's server,
// for tests and benchmarks (a round trip, not a call, decides the speed on a real network).
// With QLMDB_ROUND_TRIPS=FILE in the environment the engine writes the count to FILE, one
// line, when the process ends, so that a benchmark can read it from any program.
#ifndef QLMDB_SERVER_STATS_H
#define QLMDB_SERVER_STATS_H

#include <cstdint>

namespace qlmdb {

// The statements, prepares and exchanges this process, and the processes it forked (the
// report's jobs), have sent to any practice's server and waited for, so far (all sessions,
// writers, holds and locks). Reading it costs nothing.
uint64_t ServerRoundTrips();

}  // namespace qlmdb

#endif

// The process's count of round trips to the server, and its line written at the end of the
// process when QLMDB_ROUND_TRIPS names a file.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pg_connection.h"
#include "qlmdb/server_stats.h"

namespace qlmdb::internal::pg {
namespace {

std::atomic<uint64_t> g_roundTrips{0};

// Writes the count where the environment says, when the library's statics end.
struct CountAtExit {
    std::string file;
    CountAtExit() {
        if (const char* path = std::getenv("QLMDB_ROUND_TRIPS"); path != nullptr) {
            file = path;
        }
    }
    ~CountAtExit() {
        if (file.empty()) {
            return;
        }
        if (std::FILE* out = std::fopen(file.c_str(), "w")) {
            std::fprintf(out, "%llu\n", static_cast<unsigned long long>(g_roundTrips.load()));
            std::fclose(out);
        }
    }
};
const CountAtExit g_countAtExit;

}  // namespace

void CountRoundTrip() {
    g_roundTrips.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace qlmdb::internal::pg

namespace qlmdb {

uint64_t ServerRoundTrips() {
    return internal::pg::g_roundTrips.load(std::memory_order_relaxed);
}

}  // namespace qlmdb

// The count of round trips to the server, shared with the processes this one forks (the
// report's jobs), and its line written at the end of the process when QLMDB_ROUND_TRIPS names
// a file.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "pg_connection.h"
#include "qlmdb/server_stats.h"

namespace qlmdb::internal::pg {
namespace {

using Count = std::atomic<uint64_t>;
static_assert(Count::is_always_lock_free, "the count is added to from several processes");

// In a shared page, so that a forked process adds its round trips to the one count; a
// process that cannot map one counts its own.
Count& RoundTrips() {
    static Count* const shared = [] {
        void* page = ::mmap(nullptr, sizeof(Count), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        static Count own{0};
        return page == MAP_FAILED ? &own : new (page) Count{0};
    }();
    return *shared;
}

// Writes the count where the environment says, when the library's statics end: in the
// process that loaded it, after its jobs, never in a forked one.
struct CountAtExit {
    std::string file;
    pid_t counter = ::getpid();
    CountAtExit() {
        RoundTrips();  // mapped before any fork
        if (const char* path = std::getenv("QLMDB_ROUND_TRIPS"); path != nullptr) {
            file = path;
        }
    }
    ~CountAtExit() {
        if (file.empty() || ::getpid() != counter) {
            return;
        }
        if (std::FILE* out = std::fopen(file.c_str(), "w")) {
            std::fprintf(out, "%llu\n", static_cast<unsigned long long>(RoundTrips().load()));
            std::fclose(out);
        }
    }
};
const CountAtExit g_countAtExit;

}  // namespace

void CountRoundTrip() {
    RoundTrips().fetch_add(1, std::memory_order_relaxed);
}

}  // namespace qlmdb::internal::pg

namespace qlmdb {

uint64_t ServerRoundTrips() {
    return internal::pg::RoundTrips().load(std::memory_order_relaxed);
}

}  // namespace qlmdb

// News of this process's own server writes and record locks: a counter that every commit
// and every lock taken or let go through this engine moves on, so that the readers of this
// process never wait for the server's notification of what the process did itself.
#ifndef QLMDB_PG_NEWS_H
#define QLMDB_PG_NEWS_H

#include <atomic>
#include <cstdint>

namespace qlmdb::internal::pg {

inline std::atomic<uint64_t>& LocalNews() {
    static std::atomic<uint64_t> news{0};
    return news;
}

inline void TellLocalNews() {
    LocalNews().fetch_add(1, std::memory_order_release);
}

}  // namespace qlmdb::internal::pg

#endif

// The record locks held on the server, kept by a reader that answers records from its own
// copy of a table: read from pg_locks when a lock's news says the set changed, and asked
// again before a record is called busy, since a dead holder's lock goes without news.
#ifndef QLMDB_PG_LOCK_SET_H
#define QLMDB_PG_LOCK_SET_H

#include <cstdint>
#include <unordered_set>

#include "pg_connection.h"
#include "qlmdb/dictionary.h"

namespace qlmdb::internal::pg {

class LockSet {
  public:
    // Locks may have been taken or let go: the next question reads the set again.
    void MarkStale() { stale_ = true; }

    // Whether another session holds the lock of record `id` of `table`. Costs a round trip
    // when the set is stale, and when the record is in it (to see that it still is). Throws
    // Error(Storage).
    bool IsLocked(Connection& connection, const Table& table, int32_t id);

  private:
    void Read(Connection& connection);
    static uint64_t Name(int16_t table, int32_t id) {
        return uint64_t{static_cast<uint16_t>(table)} << 32 | static_cast<uint32_t>(id);
    }

    std::unordered_set<uint64_t> locked_;
    bool stale_ = true;
};

}  // namespace qlmdb::internal::pg

#endif

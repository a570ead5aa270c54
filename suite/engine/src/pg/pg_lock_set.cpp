// The locked records of a practice from pg_locks: the record locks are advisory locks of
// two keys (table number, _id), granted, in this database; the database hold is (0, 0).
#include "pg_lock_set.h"

#include "qlmdb/error.h"

namespace qlmdb::internal::pg {
namespace {

constexpr const char* kReadLocks = "lockset";

// Decodes a four-byte binary integer. The cast to uint8_t keeps a byte of 0x80 or more from being
// sign-extended over the bytes already shifted in.
uint32_t BigEndian32(const char* bytes) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v = v << 8 | static_cast<uint8_t>(bytes[i]);
    }
    return v;
}

}  // namespace

bool LockSet::IsLocked(Connection& connection, const Table& table, int32_t id) {
    bool fresh = false;
    if (stale_) {
        Read(connection);
        fresh = true;
    }
    if (locked_.empty() || !locked_.contains(Name(table.number, id))) {
        return false;
    }
    // A hit from an older reading is confirmed by a new one; a set read a moment ago in this call
    // is not read twice.
    if (!fresh) {
        Read(connection);
    }
    return locked_.contains(Name(table.number, id));
}

void LockSet::Read(Connection& connection) {
    // objsubid 2 marks advisory locks taken with two keys, and classid <> 0 leaves out the
    // database hold.
    connection.Prepare(kReadLocks,
                       "SELECT l.classid::integer, l.objid::bigint::integer FROM pg_locks l "
                       "WHERE l.locktype = 'advisory' AND l.objsubid = 2 AND l.granted "
                       "AND l.classid <> 0 AND l.database = (SELECT oid FROM pg_database "
                       "WHERE datname = current_database())");
    Result r = connection.Execute(kReadLocks, {});
    Check(r.get(), "cannot read the record locks");
    locked_.clear();
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        const auto table = static_cast<int16_t>(BigEndian32(PQgetvalue(r.get(), row, 0)));
        const auto id = static_cast<int32_t>(BigEndian32(PQgetvalue(r.get(), row, 1)));
        locked_.insert(Name(table, id));
    }
    // Cleared last, so that a reading that throws leaves a stale set stale and the next question
    // tries again.
    stale_ = false;
}

}  // namespace qlmdb::internal::pg

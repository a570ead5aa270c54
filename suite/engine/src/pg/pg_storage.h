// The server storage backend: reads of one engine session over its own connection.
#ifndef QLMDB_PG_STORAGE_H
#define QLMDB_PG_STORAGE_H

#include <memory>

#include "pg_connection.h"
#include "storage.h"

namespace qlmdb::internal::pg {

// A reader over `connection`, which must outlive it and which it LISTENs on. The small
// tables (all but the procedure log, each up to QLMDB_TABLE_CACHE_MB) are read whole on
// first use and answered locally, their locks from a lock set, until news of a commit to
// them arrives. Other finds are one round trip each and check the record lock in the same
// statement; sets read pages of records by keyset and deliver from them until news of a
// commit or a lock arrives.
// Throws Error(Storage) when the statements cannot be prepared.
std::unique_ptr<Storage> MakeServerStorage(Connection& connection);

}  // namespace qlmdb::internal::pg

#endif

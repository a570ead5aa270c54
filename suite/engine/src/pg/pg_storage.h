// The server storage backend: reads of one engine session over its own connection.
#ifndef QLMDB_PG_STORAGE_H
#define QLMDB_PG_STORAGE_H

#include <memory>

#include "pg_connection.h"
#include "storage.h"

namespace qlmdb::internal::pg {

// A reader over `connection`, which must outlive it and which it LISTENs on. Sets read pages
// of records by keyset and deliver from them until news of a commit or a lock arrives; the
// records a page refers to in the other tables are fetched with it. A table other than the
// procedure log is read whole (up to QLMDB_TABLE_CACHE_MB in all) once asking for its
// records has paid for that, and answered locally until news of a commit to it arrives.
// Kept and fetched records' locks come from a lock set; other finds are one round trip each
// and check the record lock in the same statement.
// Throws Error(Storage) when the statements cannot be prepared.
std::unique_ptr<Storage> MakeServerStorage(Connection& connection);

}  // namespace qlmdb::internal::pg

#endif

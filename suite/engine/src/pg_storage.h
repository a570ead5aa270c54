// The server storage backend: reads of one engine session over its own connection.
#ifndef QLMDB_PG_STORAGE_H
#define QLMDB_PG_STORAGE_H

#include <memory>

#include "pg_connection.h"
#include "storage.h"

namespace qlmdb::internal::pg {

// A reader over `connection`, which must outlive it and which it LISTENs on. Finds are one
// round trip each and check the record lock in the same statement; sets read pages of
// records by keyset and deliver from them until news of a commit or a lock arrives.
// Throws Error(Storage) when the statements cannot be prepared.
std::unique_ptr<Storage> MakeServerStorage(Connection& connection);

}  // namespace qlmdb::internal::pg

#endif

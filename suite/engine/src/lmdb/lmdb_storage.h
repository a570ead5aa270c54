// The local storage backend: reads of one database's LMDB environment.
#ifndef QLMDB_LMDB_STORAGE_H
#define QLMDB_LMDB_STORAGE_H

#include <memory>

#include "storage.h"

namespace qlmdb {
class Database;
}

namespace qlmdb::internal {

// A reader over `db`, which must outlive it. It keeps one read snapshot between calls and
// renews it only when a write has been committed since, so a run of reads while nothing
// writes costs no transaction; every call still sees the newest committed state.
std::unique_ptr<Storage> MakeLmdbStorage(Database& db);

}  // namespace qlmdb::internal

#endif

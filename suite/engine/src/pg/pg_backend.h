// The server backend: a practice in a PostgreSQL database that several workstations share.
#ifndef QLMDB_PG_BACKEND_H
#define QLMDB_PG_BACKEND_H

#include "backend.h"

namespace qlmdb::internal::pg {

const Backend& ServerBackend();

}  // namespace qlmdb::internal::pg

#endif

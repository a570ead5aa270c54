// The LMDB folder backend: a practice in a folder of this machine, for one workstation.
#ifndef QLMDB_LMDB_BACKEND_H
#define QLMDB_LMDB_BACKEND_H

#include "backend.h"

namespace qlmdb::internal {

const Backend& LmdbBackend();

}  // namespace qlmdb::internal

#endif

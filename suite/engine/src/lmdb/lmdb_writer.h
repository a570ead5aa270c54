// The writer's side of the LMDB folder (see BackendWriter in backend.h).
#ifndef QLMDB_LMDB_WRITER_H
#define QLMDB_LMDB_WRITER_H

#include <filesystem>
#include <memory>

#include "backend.h"

namespace qlmdb::internal {

// The folder's database opened for writing, its environment shared with the engine's
// readers of this process. Throws Error: NotADatabase, WrongVersion, Storage.
std::unique_ptr<BackendWriter> OpenLmdbWriter(const std::filesystem::path& folder);

}  // namespace qlmdb::internal

#endif

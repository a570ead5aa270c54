// Which backend keeps a practice: a server URI names the server, anything else a folder. The
// one place of the engine that asks.
#include "backend.h"

#include "lmdb/lmdb_backend.h"
#include "pg/pg_backend.h"
#include "server_uri/server_uri.h"

namespace qlmdb::internal {

const Backend& BackendOf(std::string_view path) {
    return server_uri::IsServerUri(path) ? pg::ServerBackend() : LmdbBackend();
}

}  // namespace qlmdb::internal

// Which backend keeps a practice: a postgresql:// URI names a server, anything else a folder.
#include "practice.h"

#include "pg_connection.h"

namespace qlmdb::internal {

int16_t OpenPractice(std::string_view path, std::shared_ptr<Practice>& practice,
                     std::string& reason) {
    return pg::IsServerUri(path) ? OpenServerPractice(path, practice, reason)
                                 : OpenLmdbPractice(path, practice, reason);
}

}  // namespace qlmdb::internal

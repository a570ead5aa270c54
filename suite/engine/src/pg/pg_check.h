// The consistency check of a practice on the server (see CheckDatabase in qlmdb/check.h).
#ifndef QLMDB_PG_CHECK_H
#define QLMDB_PG_CHECK_H

#include <functional>
#include <string>

#include "qlmdb/check.h"

namespace qlmdb::internal::pg {

// From one snapshot: the dictionary version; every record's `_raw` (a whole record of its
// table at most) against its `_k` keys and typed columns, as a write would fill them; every
// key's column unique, with a valid unique index; `_id` the primary key. Throws Error: NotADatabase, WrongVersion,
// Storage.
CheckTotals CheckServerPractice(const std::string& uri,
                                const std::function<void(const std::string& finding)>& finding,
                                const std::function<void(const std::string& where)>& walking);

}  // namespace qlmdb::internal::pg

#endif

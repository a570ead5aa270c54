// The engine's consistency check, for daybrook-db check: every table and key of a database
// walked, and what does not agree said one finding at a time.
#ifndef QLMDB_CHECK_H
#define QLMDB_CHECK_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace qlmdb {

struct CheckTotals {
    uint64_t records = 0;  // records of the tables' primary keys
    uint64_t entries = 0;  // entries of all the indexes, the primary ones included
    uint64_t findings = 0;
};

// Walks every index of the database in `folder` from one snapshot (a new one after an index
// that could not be read to its end): each record's length,
// each index key against the record it leads to (a unique key's copy of the record, a
// duplicate key's named primary key), and each record against every key that should reach
// it. `finding` gets one line per inconsistency; `walking` is told each index before it is
// walked (a damaged page may end the process there). Throws Error: NotADatabase,
// WrongVersion, Storage (the file could not be opened or read at all).
CheckTotals CheckDatabase(const std::filesystem::path& folder,
                          const std::function<void(const std::string& finding)>& finding,
                          const std::function<void(const std::string& where)>& walking);

}  // namespace qlmdb

#endif

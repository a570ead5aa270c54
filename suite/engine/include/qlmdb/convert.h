// Converting a practice folder of the older stored layout (whole records in every copy) into
// a new folder of this engine's layout, record by record and byte for byte.
#ifndef QLMDB_CONVERT_H
#define QLMDB_CONVERT_H

#include <cstdint>
#include <filesystem>

namespace qlmdb {

// Copies every record of the layout-1 database in `from` (read only, left as it is) into a
// new database in `to`, which must hold none: the records as they are, padding and unnamed
// bytes included. Returns the number of records copied. Throws Error: NotADatabase (no
// practice database in `from`), WrongVersion (another dictionary version, or a folder of
// another layout), Exists (`to` holds a database), Storage (a record of the wrong length
// is damage: `to` then keeps its empty database, since all records go in one transaction).
uint64_t ConvertOldLayout(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qlmdb

#endif

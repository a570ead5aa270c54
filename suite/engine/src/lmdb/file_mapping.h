// Where a file is mapped in this process, read from /proc/self/maps: the map trim and the
// damage guard need the database map's addresses, which LMDB does not give.
#ifndef QLMDB_FILE_MAPPING_H
#define QLMDB_FILE_MAPPING_H

#include <sys/stat.h>

#include <cstddef>

namespace qlmdb::internal {

// The first mapping of the file whose device and inode `st` names; false when none.
bool FindMapping(const struct stat& st, char*& start, size_t& length);

}  // namespace qlmdb::internal

#endif

// Packing a practice folder: a copy whose indexes are written in key order, so that their
// pages are full and the file holds no free pages. Records added in any other order leave
// pages split half-way, and every commit leaves the pages it replaced free for later ones.
#ifndef QLMDB_PACK_H
#define QLMDB_PACK_H

#include <filesystem>

namespace qlmdb {

// Copies the database in folder `from` (read from one snapshot, left as it is) into a new
// database in `to` (made when missing), which must hold none, every index entry byte for
// byte. The copy commits in steps, so its memory stays flat in the practice's size; it is
// made in a staging folder inside `to` and moved into `to` whole when it is on disk, so that
// `to` holds no database until then. Throws Error: NotADatabase, WrongVersion (`from`),
// Exists (`to` holds a database), Storage.
void PackInto(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qlmdb

#endif

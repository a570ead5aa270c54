// Who may reach a practice on a server: only the suite's roles may connect to its database,
// since any role that connects can take the suite's holds and record locks (advisory locks
// need nothing more than a connection).
#ifndef QLMDB_SERVER_ACCESS_H
#define QLMDB_SERVER_ACCESS_H

#include <string>
#include <vector>

namespace qlmdb {

// What the practice database at `uri` lets roles that are not the suite's do, one line each
// with what to do about it; empty when nothing. Throws Error(Storage) when the server cannot
// be asked.
std::vector<std::string> ServerAccessWarnings(const std::string& uri);

}  // namespace qlmdb

#endif

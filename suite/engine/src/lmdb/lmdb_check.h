// The consistency check of a folder (see CheckDatabase in qlmdb/check.h).
#ifndef QLMDB_LMDB_CHECK_H
#define QLMDB_LMDB_CHECK_H

#include <filesystem>
#include <functional>
#include <string>

#include "qlmdb/check.h"

namespace qlmdb::internal {

CheckTotals CheckFolder(const std::filesystem::path& folder,
                        const std::function<void(const std::string& finding)>& finding,
                        const std::function<void(const std::string& where)>& walking);

}  // namespace qlmdb::internal

#endif

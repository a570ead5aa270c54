// The consistency check over the seam: the backend of the practice checks it.
#include "qlmdb/check.h"

#include "backend.h"

namespace qlmdb {

CheckTotals CheckDatabase(const std::filesystem::path& folder,
                          const std::function<void(const std::string&)>& finding,
                          const std::function<void(const std::string&)>& walking) {
    return internal::BackendOf(folder.string()).Check(folder, finding, walking);
}

}  // namespace qlmdb

// Making the suite's folders so that only their owner can enter them.
#pragma once

#include <string>

namespace corvane::detail {

// Creates folder and its missing parents, each new one with mode 0700; true when folder is
// a directory afterwards. Folders that exist already are left as they are.
bool MakePrivateFolder(const std::string& folder);

}  // namespace corvane::detail

// Making the suite's folders so that only their owner (or the practice's group) can enter them.
#pragma once

#include <string>

namespace corvane::detail {

// Creates folder and its missing parents, each new one with mode 0700 (0770 when the profile
// sets [GENERAL] ShareWithGroup=1), whatever the umask; true when folder is a directory
// afterwards. Folders that exist already are left as they are.
bool MakePrivateFolder(const std::string& folder);

}  // namespace corvane::detail

// Making the suite's folders with mode 0700.
#include "private_folder.h"

#include <sys/stat.h>

namespace corvane::detail {

bool MakePrivateFolder(const std::string& folder) {
    std::size_t from = 1;
    while (from <= folder.size()) {
        std::size_t slash = folder.find('/', from);
        if (slash == std::string::npos) {
            slash = folder.size();
        }
        // A failure here (it exists, or no permission) shows in the final check.
        mkdir(folder.substr(0, slash).c_str(), 0700);
        from = slash + 1;
    }
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace corvane::detail

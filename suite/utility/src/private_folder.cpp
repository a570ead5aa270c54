// Making the suite's folders with mode 0700, or 0770 for a practice that shares them
// through a group ([GENERAL] ShareWithGroup=1).
#include "private_folder.h"

#include <sys/stat.h>

#include "corvane/profile.h"

namespace corvane::detail {

bool MakePrivateFolder(const std::string& folder) {
    const mode_t mode = ProfileInt("GENERAL", "ShareWithGroup", 0) == 1 ? 0770 : 0700;
    std::size_t from = 1;
    while (from <= folder.size()) {
        std::size_t slash = folder.find('/', from);
        if (slash == std::string::npos) {
            slash = folder.size();
        }
        // A failure here (it exists, or no permission) shows in the final check. A new
        // folder gets its mode whatever the umask.
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), mode) == 0) {
            chmod(part.c_str(), mode);
        }
        from = slash + 1;
    }
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace corvane::detail

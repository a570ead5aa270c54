// The loader's dlopen calls: by name, and by descriptor through /proc/self/fd.
#include "app/library_load.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/program_folder.h"

namespace {

// How many other numbers a descriptor may take while its name is held by a library loaded
// earlier; a process holds far fewer libraries than this.
constexpr int kNameTries = 64;

// Whether an object loaded in this process has exactly that name.
bool IsLoadedUnder(const std::string& name) {
    auto matches = [](dl_phdr_info* info, size_t, void* wanted) {
        return std::strcmp(info->dlpi_name, static_cast<const std::string*>(wanted)->c_str()) == 0
                   ? 1
                   : 0;
    };
    return ::dl_iterate_phdr(matches, const_cast<std::string*>(&name)) != 0;
}

std::string DescriptorName(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

void* LoadLibraryFile(const char* fileName, long* errorCode) {
    errno = 0;
    if (void* module = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL)) {
        return module;
    }
    const int error = errno;
    const char* reason = ::dlerror();
    if (error != 0) {
        *errorCode = error;
    } else {
        const bool notFound = reason != nullptr && std::strstr(reason, std::strerror(ENOENT));
        *errorCode = notFound ? ENOENT : ENOEXEC;
    }
    return nullptr;
}

void* LoadOpenLibrary(int fd, long* errorCode) {
    // The loader hands back an object loaded earlier under the same name instead of opening
    // the file, so the descriptor is loaded under a number whose name no object holds. An
    // object of the same file under another name is handed back too, and is the same code.
    OwnedDescriptor alias;
    int number = fd;
    for (int tries = 0; IsLoadedUnder(DescriptorName(number)); ++tries) {
        alias = OwnedDescriptor(tries < kNameTries ? ::fcntl(fd, F_DUPFD_CLOEXEC, number + 1) : -1);
        if (!alias.valid()) {
            *errorCode = tries < kNameTries ? errno : EEXIST;
            return nullptr;
        }
        number = alias.get();
    }
    return LoadLibraryFile(DescriptorName(number).c_str(), errorCode);
}

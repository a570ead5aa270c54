// A stand-in wrapper library for the loader's tests: remembers the working directory it was
// loaded in and, unless built without it, exports the update check answering 2.
#include <unistd.h>

#include <cstdint>

namespace {
char loadDirectory[4096];
__attribute__((constructor)) void RememberLoadDirectory() {
    if (getcwd(loadDirectory, sizeof loadDirectory) == nullptr) {
        loadDirectory[0] = '\0';
    }
}
}  // namespace

extern "C" __attribute__((visibility("default"))) const char* FakeWrapperLoadDirectory() {
    return loadDirectory;
}

#ifndef FAKE_WRAPPER_WITHOUT_ENTRY
extern "C" __attribute__((visibility("default"))) int32_t _SmartCheckForUpdates(int32_t value) {
    return value == 0 ? 2 : -value;
}
#endif

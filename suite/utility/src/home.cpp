// The suite's folder and the paths of its files.
#include "corvane/home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace corvane {
namespace {

// Works out the suite's folder anew on each call, and the file paths from it. CORVANE_HOME comes
// first, then XDG_DATA_HOME, then the user's home from HOME, the password entry or /tmp. Unset
// variables read as empty, so both cases fall through to the next choice.
std::string NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string WithoutTrailingSlashes(std::string path) {
    // Stops at one character, so the root "/" stays as it is.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string UserHome() {
    std::string home = NonEmptyEnv("HOME");
    if (!home.empty()) {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir) : "/tmp";
}

}  // namespace

std::string SuiteHome() {
    std::string home = NonEmptyEnv("CORVANE_HOME");
    if (!home.empty()) {
        return WithoutTrailingSlashes(home);
    }
    std::string data = NonEmptyEnv("XDG_DATA_HOME");
    if (data.empty()) {
        data = UserHome() + "/.local/share";
    }
    return WithoutTrailingSlashes(data) + "/corvane";
}

std::string ProfilePath() {
    return SuiteHome() + "/CORVANE.INI";
}

std::string UsersFilePath() {
    return SuiteHome() + "/users";
}

}  // namespace corvane

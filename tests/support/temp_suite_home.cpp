// A throw-away CORVANE_HOME for one test, removed with everything in it afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/temp_suite_home.h"

namespace daybrook::testing {

namespace fs = std::filesystem;

TempSuiteHome::TempSuiteHome() {
    std::string pattern = (fs::temp_directory_path() / "corvane-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary suite folder");
    }
    path_ = pattern;
    if (const char* previous = std::getenv("CORVANE_HOME"); previous != nullptr) {
        hadPrevious_ = true;
        previous_ = previous;
    }
    setenv("CORVANE_HOME", path_.c_str(), 1);
    WriteProfile();
}

TempSuiteHome::~TempSuiteHome() {
    if (hadPrevious_) {
        setenv("CORVANE_HOME", previous_.c_str(), 1);
    } else {
        unsetenv("CORVANE_HOME");
    }
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void TempSuiteHome::WriteProfile(const std::string& extra) const {
    // extra first: the first value of a key wins, so a test's own settings take precedence.
    WriteFile("CORVANE.INI", extra + "\n[SIGNON]\nHashCost=min\nFailDelayMs=0\nFailDelayMaxMs=0\n");
    // Only a profile no one else may write is read, whatever the umask of the test run.
    fs::permissions(fs::path(path_) / "CORVANE.INI",
                    fs::perms::owner_read | fs::perms::owner_write);
}

void TempSuiteHome::WriteFile(const std::string& relativePath, const std::string& content) const {
    const fs::path file = fs::path(path_) / relativePath;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace daybrook::testing

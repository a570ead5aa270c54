// The test folders: the binary and source folders of the build, whole files, temporary folders.
#include "tests/support/test_files.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace daybrook::testing {
namespace {

// Finds folders through the environment, reads and writes whole files, and ties temporary changes
// to an object's life. TempFolder and FileSizeLimit each make their change in the constructor and
// undo it in the destructor, so a test that leaves early still cleans up.
std::string FolderFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : ".";
}

}  // namespace

std::string BinFolder() {
    return FolderFromEnvironment("DAYBROOK_BIN");
}

std::string SourceFolder() {
    return FolderFromEnvironment("DAYBROOK_SOURCE");
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that did not open gives an iterator already at its end, hence the empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

TempFolder::TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/daybrook-test-XXXXXX";
    // mkdtemp overwrites the X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code remove_all reports failure without a filesystem exception, which must not
    // leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& content) const {
    const std::string file = *this / name;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    // Small content may still sit in the stream's buffer; without the flush a full disk would go
    // unnoticed here.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + file);
    }
    return file;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    // Ignored before the limit drops, and still ignored in a child after exec, so an oversized
    // write returns an error there too.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; with the hard one kept, an unprivileged process can raise it
    // again in the destructor.
    const rlimit limit{bytes, previous_.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        throw std::runtime_error("cannot limit the file size");
    }
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace daybrook::testing

// For tests: where the built binaries and the sources are (DAYBROOK_BIN, DAYBROOK_SOURCE,
// set by ctest), reading whole files, a temporary folder removed after the test, and a limit
// on the size of files written.
#pragma once

#include <sys/resource.h>

#include <string>

namespace daybrook::testing {

// The folder of every built binary ($DAYBROOK_BIN) and the source root ($DAYBROOK_SOURCE);
// "." when the variable is not set, so a test run by hand from the binary folder works.
std::string BinFolder();
std::string SourceFolder();

// The whole content of the file at path, bytes as they are; "" when it cannot be read.
std::string ReadFile(const std::string& path);

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
// Throws std::runtime_error when it cannot be made.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // path()/name
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes content to name (a relative path, parents made as needed) and returns its path.
    // Throws std::runtime_error when it cannot be written.
    std::string Write(const std::string& name, const std::string& content) const;

  private:
    std::string path_;
};

// While it lives, no file of this process (or of a child started meanwhile) grows past
// bytes: a write beyond it fails with EFBIG, as on a full disk, instead of raising SIGXFSZ.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace daybrook::testing

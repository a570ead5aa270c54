// A private file of the suite's folder held under an exclusive lock, for the users file's
// changes and the sign-on failure count, which several processes share.
#pragma once

#include <string>

namespace corvane::detail {

// Opens (creating it with mode 0600, and its folder with 0700) the file at path and waits for
// an exclusive lock on it; the lock is held until the object is destroyed. Throws
// UsersFileError naming the file when it cannot be opened or locked, is a link or not a
// regular file, belongs to another user or may be read or written by group or others.
class LockedFile {
  public:
    explicit LockedFile(const std::string& path);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // The whole content (at most a few kilobytes are expected). Throws UsersFileError.
    std::string Read() const;
    // Replaces the whole content in place. Throws UsersFileError.
    void Write(const std::string& content) const;

  private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace corvane::detail

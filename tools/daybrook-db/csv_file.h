// A CSV file read through read(2) a chunk at a time, so that the tool's memory stays flat in
// the file's size, and refused when it changed while it was read.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "csv.h"

namespace dbtool {

// A file that cannot be read, or changed while it was read: what() is the whole message,
// naming the file.
class FileReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class CsvFile : public CsvSource {
  public:
    // Opens the regular file at path and notes its size and modification time. Throws
    // FileReadError when it cannot.
    explicit CsvFile(const std::filesystem::path& path);
    ~CsvFile() override;
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    // The file's size when it was opened.
    std::uint64_t size() const { return static_cast<std::uint64_t>(opened_.st_size); }

    // Throws FileReadError for a failed read, and, at the latest when it reaches the end, for
    // a file whose size or modification time is no longer those noted at the open, or whose
    // bytes ran out before or past that size (it was cut short or grew meanwhile).
    std::size_t Read(std::span<char> into) override;
    void Rewind() override;

  private:
    [[noreturn]] void Changed() const;

    std::filesystem::path path_;
    int fd_ = -1;
    struct stat opened_ {};
    std::uint64_t offset_ = 0;
};

}  // namespace dbtool

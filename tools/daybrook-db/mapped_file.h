// A file read through a read-only map: its text costs page cache, not the tool's own memory,
// however large the file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace dbtool {

class MappedFile {
  public:
    // Maps the whole file. Throws CommandError naming the file when it cannot be read.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The file's bytes, valid as long as this object.
    std::string_view text() const { return {static_cast<const char*>(data_), size_}; }

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace dbtool

// A 64-bit word shared by the processes of one database folder, and the pages after it that a
// user asks for: the start of a file, mapped by each of them, so that reading it costs one
// load and no system call.
#ifndef QLMDB_SHARED_WORD_H
#define QLMDB_SHARED_WORD_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace qlmdb::internal {

class SharedWord {
  public:
    static constexpr size_t kPageSize = 4096;

    // Opens `file` for reading and writing (creating it when missing, `bytes` long, a page at
    // least) and maps its first `bytes`. Throws Error (Storage).
    explicit SharedWord(const std::filesystem::path& file, size_t bytes = kPageSize);
    ~SharedWord();
    SharedWord(const SharedWord&) = delete;
    SharedWord& operator=(const SharedWord&) = delete;

    std::atomic<uint64_t>& word() const { return *static_cast<std::atomic<uint64_t>*>(map_); }
    // The whole mapping (the word at its start); valid while this object lives.
    void* data() const { return map_; }
    // The open file, for those who also lock its bytes; valid while this object lives.
    int fd() const { return fd_; }

  private:
    int fd_;
    size_t bytes_;
    void* map_;
};

}  // namespace qlmdb::internal

#endif

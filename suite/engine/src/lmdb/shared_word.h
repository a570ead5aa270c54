// A 64-bit word shared by the processes of one database folder: the start of a file's first
// page, mapped by each of them, so that reading it costs one load and no system call.
#ifndef QLMDB_SHARED_WORD_H
#define QLMDB_SHARED_WORD_H

#include <atomic>
#include <cstdint>
#include <filesystem>

namespace qlmdb::internal {

class SharedWord {
  public:
    // Opens `file` for reading and writing (creating it when missing, one page long) and maps
    // its first page. Throws Error (Storage).
    explicit SharedWord(const std::filesystem::path& file);
    ~SharedWord();
    SharedWord(const SharedWord&) = delete;
    SharedWord& operator=(const SharedWord&) = delete;

    std::atomic<uint64_t>& word() const { return *word_; }
    // The open file, for those who also lock its bytes; valid while this object lives.
    int fd() const { return fd_; }

  private:
    int fd_;
    std::atomic<uint64_t>* word_;
};

}  // namespace qlmdb::internal

#endif

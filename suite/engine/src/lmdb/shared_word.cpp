// Opening, sizing and mapping the file of a SharedWord.
#include "shared_word.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "file_modes.h"
#include "qlmdb/error.h"

namespace qlmdb::internal {
namespace {

constexpr off_t kPageSize = 4096;

[[noreturn]] void Fail(const std::string& what, int fd) {
    const int error = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    throw Error(ErrorKind::Storage, what + ": " + std::strerror(error));
}

}  // namespace

SharedWord::SharedWord(const std::filesystem::path& file) {
    fd_ = OpenOrCreate(file);
    if (fd_ < 0) {
        Fail("cannot open " + file.string(), -1);
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0 || (st.st_size < kPageSize && ftruncate(fd_, kPageSize) != 0)) {
        Fail("cannot size " + file.string(), fd_);
    }
    void* page = mmap(nullptr, kPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (page == MAP_FAILED) {
        Fail("cannot map " + file.string(), fd_);
    }
    word_ = static_cast<std::atomic<uint64_t>*>(page);
}

SharedWord::~SharedWord() {
    munmap(static_cast<void*>(word_), kPageSize);
    ::close(fd_);
}

}  // namespace qlmdb::internal

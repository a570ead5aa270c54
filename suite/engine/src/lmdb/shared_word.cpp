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

[[noreturn]] void Fail(const std::string& what, int fd) {
    // Kept before close, which may overwrite errno.
    const int error = errno;
    // A constructor that throws never gets its destructor run, so the descriptor is closed here;
    // -1 means none was opened.
    if (fd >= 0) {
        ::close(fd);
    }
    throw Error(ErrorKind::Storage, what + ": " + std::strerror(error));
}

}  // namespace

SharedWord::SharedWord(const std::filesystem::path& file, size_t bytes)
    : bytes_(bytes < kPageSize ? kPageSize : bytes) {
    fd_ = OpenOrCreate(file);
    if (fd_ < 0) {
        Fail("cannot open " + file.string(), -1);
    }
    struct stat st {};
    const auto size = static_cast<off_t>(bytes_);
    // Only ever grows the file: a longer one keeps its length and contents, and added bytes read
    // as zero. Without the growth, touching a mapped page wholly past the file's end would raise
    // SIGBUS.
    if (fstat(fd_, &st) != 0 || (st.st_size < size && ftruncate(fd_, size) != 0)) {
        Fail("cannot size " + file.string(), fd_);
    }
    map_ = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (map_ == MAP_FAILED) {
        Fail("cannot map " + file.string(), fd_);
    }
}

SharedWord::~SharedWord() {
    munmap(map_, bytes_);
    ::close(fd_);
}

}  // namespace qlmdb::internal

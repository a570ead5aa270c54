// The read-only map of a whole file; an empty file maps nothing.
#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "commands.h"

namespace dbtool {

// Maps a regular file into memory at construction and closes the descriptor at once, as the
// mapping lives on without it, until the destructor unmaps the bytes that text() views.
MappedFile::MappedFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::string reason = fd < 0 ? std::strerror(errno) : "not a regular file";
        if (fd >= 0) {
            ::close(fd);
        }
        throw CommandError("cannot read " + path.string() + ": " + reason);
    }
    size_ = static_cast<std::size_t>(info.st_size);
    // mmap rejects a length of zero, so an empty file keeps a null pointer and text() gives an
    // empty view.
    void* map = size_ == 0 ? nullptr : ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    // Saved here because close may change errno before it is read.
    const int mapError = errno;
    ::close(fd);
    if (map == MAP_FAILED) {
        throw CommandError("cannot read " + path.string() + ": " + std::strerror(mapError));
    }
    data_ = map;
    if (data_ != nullptr) {
        ::madvise(data_, size_, MADV_SEQUENTIAL);  // read once from start to end
    }
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) {
        ::munmap(data_, size_);
    }
}

}  // namespace dbtool

// Reading a CSV file in chunks, and the checks that it stood still while it was read.
#include "csv_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace dbtool {
namespace {

[[noreturn]] void CannotRead(const std::filesystem::path& path, const std::string& reason) {
    throw FileReadError("cannot read " + path.string() + ": " + reason);
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

CsvFile::CsvFile(const std::filesystem::path& path)
    : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) {
        CannotRead(path_, std::strerror(errno));
    }
    // Asks the open descriptor, not the path, so the noted size and time belong to the very file
    // that is read.
    const bool known = ::fstat(fd_, &opened_) == 0;
    if (!known || !S_ISREG(opened_.st_mode)) {
        // The reason is taken before close, which may change errno. The close is needed here
        // because no destructor runs when a constructor throws.
        const std::string reason = known ? "not a regular file" : std::strerror(errno);
        ::close(fd_);
        CannotRead(path_, reason);
    }
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);  // read once from start to end
}

CsvFile::~CsvFile() {
    ::close(fd_);
}

std::size_t CsvFile::Read(std::span<char> into) {
    ssize_t read = 0;
    do {
        read = ::read(fd_, into.data(), into.size());
    } while (read < 0 && errno == EINTR);
    if (read < 0) {
        CannotRead(path_, std::strerror(errno));
    }
    offset_ += static_cast<std::uint64_t>(read);
    // More bytes than the noted size means that the file grew, and this is reported without
    // waiting for the end.
    if (offset_ > size()) {
        Changed();
    }
    if (read == 0) {
        struct stat now {};
        if (::fstat(fd_, &now) != 0) {
            CannotRead(path_, std::strerror(errno));
        }
        // A short total means that the file was cut. The time is compared too, since a rewrite in
        // place can leave the size the same.
        if (offset_ != size() || now.st_size != opened_.st_size ||
            !SameTime(now.st_mtim, opened_.st_mtim)) {
            Changed();
        }
    }
    return static_cast<std::size_t>(read);
}

void CsvFile::Rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        CannotRead(path_, std::strerror(errno));
    }
    // opened_ is kept as it was, so a second pass is checked against the same size and time as the
    // first.
    offset_ = 0;
}

void CsvFile::Changed() const {
    throw FileReadError(path_.string() + " changed while it was read");
}

}  // namespace dbtool

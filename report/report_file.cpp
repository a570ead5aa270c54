// The buffered, checked writer of the report file.
#include "report/report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

ReportFile::~ReportFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool ReportFile::Create(const char* path) {
    fd_ = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    failed_ = false;
    used_ = 0;
    sha256Hex_.clear();
    digest_.reset();
    if (fd_ >= 0) {
        digest_.emplace();
    }
    return fd_ >= 0;
}

bool ReportFile::Flush() {
    const char* next = buffer_;
    int left = used_;
    used_ = 0;
    if (left > 0 && !failed_) {
        digest_->Add(buffer_, static_cast<size_t>(left));
    }
    while (left > 0 && !failed_) {
        const ssize_t written = ::write(fd_, next, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failed_ = true;
            break;
        }
        next += written;
        left -= static_cast<int>(written);
    }
    return !failed_;
}

void ReportFile::WriteBytes(std::string_view bytes) {
    while (!bytes.empty() && !failed_) {
        if (used_ == kBufferSize && !Flush()) {
            return;
        }
        const size_t room = static_cast<size_t>(kBufferSize - used_);
        const size_t n = bytes.size() < room ? bytes.size() : room;
        std::memcpy(buffer_ + used_, bytes.data(), n);
        used_ += static_cast<int>(n);
        bytes.remove_prefix(n);
    }
}

void ReportFile::WriteText(std::string_view text) {
    while (!text.empty()) {
        const size_t lineEnd = text.find('\n');
        WriteBytes(text.substr(0, lineEnd));
        if (lineEnd == std::string_view::npos) {
            return;
        }
        WriteBytes("\r\n");
        text.remove_prefix(lineEnd + 1);
    }
}

bool ReportFile::Close() {
    if (fd_ < 0) {
        return !failed_;
    }
    Flush();
    if (::close(fd_) != 0) {
        failed_ = true;
    }
    fd_ = -1;
    if (!failed_) {
        sha256Hex_ = digest_->FinishHex();
    }
    digest_.reset();
    return !failed_;
}

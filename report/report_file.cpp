// The buffered, checked writer of the report file. The report is written to a new file that
// only this user can reach and put in place by a rename, so that no link planted at the
// output path is followed, no file of another user is written into, and a run that fails
// leaves the previous report whole.
#include "report/report_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qlm32.h"

namespace {

constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kGroupMode = 0660;

bool SharesWithGroup() {
    return QLM_GetProfileInt("GENERAL", "ShareWithGroup", 0) == 1;
}

// A name for the new file that no one can guess ahead of the run.
std::string TemporaryName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[10] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // O_EXCL still keeps the file new; only the name becomes guessable.
        for (size_t i = 0; i < sizeof random; ++i) {
            random[i] = static_cast<unsigned char>(getpid() >> i);
        }
    }
    std::string name = ".daybrook-";
    for (const unsigned char byte : random) {
        name += kLetters[byte % (sizeof kLetters - 1)];
    }
    return name + ".tmp";
}

// Why the report may not take name in the folder (a link, no regular file, another user's
// file, one of the suite's own files); empty when it may: the name is free or this user's
// own regular file.
std::string RefusalOfName(int folderFd, const std::string& name) {
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode)) {
            return "It is a symbolic link";
        }
        if (!S_ISREG(info.st_mode)) {
            return "It is not a regular file";
        }
        if (info.st_uid != ::geteuid()) {
            return "It belongs to another user";
        }
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    switch (QLM_SuiteFileAt(folderFd, name.c_str())) {
        case 1:
            return "It is one of the suite's own files";
        case 2:
            return "It lies in the practice database's folder";
        default:
            return {};
    }
}

}  // namespace

std::string StoppedReportName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return name + ".stopped";
    }
    return name.substr(0, dot) + ".stopped" + name.substr(dot);
}

ReportFile::~ReportFile() {
    Discard();
}

bool ReportFile::Refuse(std::string why) {
    refusal_ = std::move(why);
    Discard();
    return false;
}

void ReportFile::Discard() {
    digest_.reset();
    syncer_.reset();  // before its file closes
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryName_.empty()) {
        ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
        temporaryName_.clear();
    }
    // Before the folder closes: the guard removes its file through it.
    guard_.reset();
    if (folderFd_ >= 0) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
}

bool ReportFile::Create(const char* path) {
    Discard();
    failed_ = false;
    used_ = 0;
    written_ = 0;
    writtenBack_ = 0;
    writebacksStarted_ = 0;
    refusal_.clear();
    sha256Hex_.clear();
    const std::string whole = path != nullptr ? path : "";
    const size_t slash = whole.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : whole.substr(0, slash);
    name_ = slash == std::string::npos ? whole : whole.substr(slash + 1);
    folder_ = slash == std::string::npos ? "" : whole.substr(0, slash + 1);
    if (name_.empty() || name_ == "." || name_ == "..") {
        return Refuse("It names a folder, not a file");
    }

    folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        return Refuse(std::strerror(errno));
    }
    const bool shared = SharesWithGroup();
    struct stat info {};
    if (::fstat(folderFd_, &info) != 0) {
        return Refuse(std::strerror(errno));
    }
    if (info.st_uid != ::geteuid()) {
        return Refuse("Its folder belongs to another user");
    }
    if ((info.st_mode & (shared ? S_IWOTH : S_IWGRP | S_IWOTH)) != 0) {
        return Refuse(shared ? "Its folder may be written by others (chmod o-w)"
                             : "Its folder may be written by others (chmod go-w)");
    }
    if (std::string why = RefusalOfName(folderFd_, name_); !why.empty()) {
        return Refuse(std::move(why));
    }

    const mode_t mode = shared ? kGroupMode : kPrivateMode;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporaryName_ = TemporaryName();
        const HeldInterruptions held;
        fd_ = ::openat(folderFd_, temporaryName_.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ < 0) {
            const int error = errno;
            temporaryName_.clear();
            if (error != EEXIST) {
                return Refuse(std::strerror(error));
            }
        } else {
            guard_.emplace(folderFd_, temporaryName_.c_str());
        }
    }
    if (fd_ < 0) {
        return Refuse(std::strerror(EEXIST));
    }
    // The creation mode passed through the umask; the report's mode is not the umask's call.
    if (::fchmod(fd_, mode) != 0) {
        return Refuse(std::strerror(errno));
    }
    digest_.emplace();
    syncer_.emplace(fd_);
    return true;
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
        written_ += written;
    }
    if (!failed_ && written_ - writtenBack_ >= kWritebackBytes) {
        StartWriteback();
    }
    return !failed_;
}

void ReportFile::StartWriteback() {
    // Only a start: the close's fsync waits for these bytes and reports a failure to write
    // them, so an error here changes nothing.
    if (::sync_file_range(fd_, writtenBack_, written_ - writtenBack_, SYNC_FILE_RANGE_WRITE) ==
        0) {
        ++writebacksStarted_;
    }
    writtenBack_ = written_;
    syncer_->Request();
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
    return CloseAs(name_);
}

bool ReportFile::CloseStopped() {
    const std::string stopped = StoppedReportName(name_);
    // The same rules as for the report's own name, at the moment it takes the name.
    if (fd_ >= 0 && !RefusalOfName(folderFd_, stopped).empty()) {
        failed_ = true;
    }
    return CloseAs(stopped);
}

bool ReportFile::CloseAs(const std::string& name) {
    placedPath_.clear();
    if (fd_ < 0) {
        return !failed_;
    }
    Flush();
    // A sync that failed while the file grew may not fail again at the close.
    if (!syncer_->Stop()) {
        failed_ = true;
    }
    // Durable before it takes the name: a crash must not leave an empty file as the report.
    if (!failed_ && ::fsync(fd_) != 0) {
        failed_ = true;
    }
    if (::close(fd_) != 0) {
        failed_ = true;
    }
    fd_ = -1;
    if (!failed_ && ::renameat(folderFd_, temporaryName_.c_str(), folderFd_, name.c_str()) == 0) {
        temporaryName_.clear();
        sha256Hex_ = digest_->FinishHex();
        placedPath_ = folder_ + name;
    } else {
        failed_ = true;
    }
    Discard();
    return !failed_;
}

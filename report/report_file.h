// The report file: written to a new private file beside the output path and renamed over it
// when complete, through a buffer, every write and the close checked, and hashed as it is
// written. The program's "\n" line ends reach the file as CRLF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "report/file_digest.h"
#include "report/file_syncer.h"
#include "report/unfinished_report.h"

// The name beside a report's for the file of a run that stopped early: "tallyrun.txt" gives
// "tallyrun.stopped.txt", a name without an extension gets ".stopped".
std::string StoppedReportName(const std::string& name);

class ReportFile {
  public:
    ReportFile() = default;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    // Removes the new file if it was never closed; the previous report stays as it was.
    ~ReportFile();

    // Starts a new report for path: a temporary file in path's folder, mode 0600 (0660 when
    // the practice shares through its group: [GENERAL] ShareWithGroup=1). Refused, with the
    // reason in Refusal(), when the folder cannot be opened, belongs to another user or may
    // be written by others (by others but its group when shared), or when path names
    // anything but a regular file of this user (a link, a FIFO, a device, a folder).
    // Returns false when refused. Until it is closed, a run that Ctrl-C, SIGTERM or SIGHUP
    // ends takes the new file with it.
    bool Create(const char* path);
    bool IsOpen() const { return fd_ >= 0; }
    // True once a write has failed; nothing more reaches the file after that.
    bool Failed() const { return failed_; }
    // The open folder of the new file, until Close: for a writer that keeps scratch files
    // beside the report. -1 when no file is open.
    int FolderDescriptor() const { return folderFd_; }
    // Why the last Create was refused, one line; empty after a successful Create.
    const std::string& Refusal() const { return refusal_; }

    // Appends a text of the program, each "\n" written as CRLF.
    void WriteText(std::string_view text);
    // Appends bytes as they are (a row that already ends in CRLF).
    void WriteBytes(std::string_view bytes);
    // Writes what is buffered, makes it durable and puts the file in place of path. Returns
    // false when any write, the close or the rename failed; then the new file is removed and
    // what path named before is left whole. The file is closed in every case.
    bool Close();
    // As Close, but the file of a run that did not complete takes the name StoppedReportName
    // gives, beside path, and what path names stays as it was. The stopped name is refused as
    // path would be (a link, no regular file, another user's file): then nothing is kept.
    bool CloseStopped();
    // Where the last successful close put the file (path, or the stopped name beside it).
    const std::string& PlacedPath() const { return placedPath_; }
    // How many times the file's written bytes were handed to the disk before the close.
    int WritebacksStarted() const { return writebacksStarted_; }
    // The SHA-256 of the whole file as 64 hex digits once Close succeeded; empty otherwise.
    const std::string& Sha256Hex() const { return sha256Hex_; }

  private:
    bool CloseAs(const std::string& name);
    bool Flush();
    void StartWriteback();
    bool Refuse(std::string why);
    void Discard();

    static constexpr int kBufferSize = 1 << 16;
    // Written bytes are handed to the disk every this many, and synced, while the run goes
    // on, so that the close, which must wait until the file is on disk, waits for the last
    // of them only.
    static constexpr off_t kWritebackBytes = off_t{8} << 20;
    int folderFd_ = -1;
    int fd_ = -1;
    bool failed_ = false;
    int used_ = 0;
    off_t written_ = 0;        // bytes written to the file,
    off_t writtenBack_ = 0;    // of which the disk was asked to write these
    int writebacksStarted_ = 0;
    std::string folder_;  // as path gave it, with its last '/'; empty for none
    std::string name_;
    std::string placedPath_;
    std::string temporaryName_;
    std::string refusal_;
    std::optional<UnfinishedReportGuard> guard_;  // while temporaryName_ names a file
    std::optional<FileDigest> digest_;
    std::optional<FileSyncer> syncer_;  // while fd_ is open
    std::string sha256Hex_;
    char buffer_[kBufferSize];
};

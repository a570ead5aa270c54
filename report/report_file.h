// The report file: created (mode 0600, emptied when present) at the output path, written
// through a buffer, every write and the close checked, and hashed as it is written. The
// program's "\n" line ends reach the file as CRLF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "report/file_digest.h"

class ReportFile {
  public:
    ReportFile() = default;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    // Closes the file if it is still open, without telling anyone of a failure.
    ~ReportFile();

    // Creates or empties the file at path. Returns false when it cannot be opened.
    bool Create(const char* path);
    bool IsOpen() const { return fd_ >= 0; }
    // True once a write has failed; nothing more reaches the file after that.
    bool Failed() const { return failed_; }

    // Appends a text of the program, each "\n" written as CRLF.
    void WriteText(std::string_view text);
    // Appends bytes as they are (a row that already ends in CRLF).
    void WriteBytes(std::string_view bytes);
    // Writes what is buffered and closes the file. Returns false when any write or the
    // close failed; the file is closed in every case.
    bool Close();
    // The SHA-256 of the whole file as 64 hex digits once Close succeeded; empty otherwise.
    const std::string& Sha256Hex() const { return sha256Hex_; }

  private:
    bool Flush();

    static constexpr int kBufferSize = 1 << 16;
    int fd_ = -1;
    bool failed_ = false;
    int used_ = 0;
    std::optional<FileDigest> digest_;
    std::string sha256Hex_;
    char buffer_[kBufferSize];
};

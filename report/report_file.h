// The report file: created (mode 0600, emptied when present) at the output path, written
// through a buffer, every write and the close checked. The program's "\n" line ends reach
// the file as CRLF.
#pragma once

#include <string_view>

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

  private:
    bool Flush();

    static constexpr int kBufferSize = 1 << 16;
    int fd_ = -1;
    bool failed_ = false;
    int used_ = 0;
    char buffer_[kBufferSize];
};

// CSV as the tool reads and writes it (RFC 4180): a reader over a source of bytes that it
// takes in chunks, keeping the line of every row for error messages, and the writer's quoting.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dbtool {

// A malformed row: line (1-based, the physical line of the fault) and column (1-based
// field number within the row).
class CsvSyntaxError : public std::runtime_error {
  public:
    CsvSyntaxError(long line, std::size_t column, const std::string& message)
        : std::runtime_error(message), line_(line), column_(column) {}
    long line() const { return line_; }
    std::size_t column() const { return column_; }

  private:
    long line_;
    std::size_t column_;
};

// The bytes a CsvReader reads, from the first on.
class CsvSource {
  public:
    virtual ~CsvSource() = default;
    // Fills the start of into with the next bytes, at least one while any are left; returns
    // how many, 0 at the end.
    virtual std::size_t Read(std::span<char> into) = 0;
    // Starts again at the first byte.
    virtual void Rewind() = 0;
};

// A text held by the caller, which must outlive the source, handed out at most mostPerRead
// bytes at a time.
class CsvText : public CsvSource {
  public:
    explicit CsvText(std::string_view text,
                     std::size_t mostPerRead = std::numeric_limits<std::size_t>::max())
        : text_(text), mostPerRead_(mostPerRead) {}
    std::size_t Read(std::span<char> into) override;
    void Rewind() override { pos_ = 0; }

  private:
    std::string_view text_;
    std::size_t mostPerRead_;
    std::size_t pos_ = 0;
};

// Reads rows from a source, which must outlive the reader, holding one row at a time (and
// at most a chunk more) whatever the source's length.
// Fields are separated by commas; a field in double quotes may hold commas, tabs, line ends
// and doubled quotes; rows end with CRLF or LF; a leading UTF-8 byte order mark and empty
// lines are skipped. Rows may differ in length; the caller decides what a ragged row means.
class CsvReader {
  public:
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    static constexpr std::size_t kMaxRowBytes = 1024 * 1024;

    explicit CsvReader(CsvSource& source) : source_(source) {}
    CsvReader(const CsvReader&) = delete;  // text_ points into buffer_
    CsvReader& operator=(const CsvReader&) = delete;

    // Reads the next row into fields (replacing them). Returns false at the end of the text.
    // Throws CsvSyntaxError for an unterminated quote, a quote inside an unquoted field, text
    // after a closing quote, a carriage return without its line feed, or a row longer than
    // kMaxRowBytes; and what the source throws.
    bool Next(std::vector<std::string>& fields);

    // The line on which the row last returned by Next began.
    long RowLine() const { return rowLine_; }

  private:
    // Makes the buffer hold a whole row from pos_, or else all that is left of the source;
    // false when nothing is left.
    bool HaveRow();
    // Moves the unread bytes to the buffer's start and reads a chunk after them.
    void Refill();
    // The error for a row that outgrows kMaxRowBytes, where the buffer ends.
    CsvSyntaxError RowTooLong() const;
    // Moves pos_ on by bytes, past a blank line or a byte order mark.
    void Consume(std::size_t bytes);
    // Starts the search for the end of the row at pos_ afresh.
    void ForgetScan();
    void ReadQuoted(std::string& field, std::size_t column);
    void ReadPlain(std::string& field, std::size_t column);

    CsvSource& source_;
    std::string buffer_;
    std::string_view text_;  // the bytes read into the buffer; those before pos_ are parsed
    std::size_t pos_ = 0;
    bool atEnd_ = false;
    bool atStart_ = true;
    // How far past pos_ the search for the row's end has looked, whether it is inside quotes
    // there, and whether it found the end.
    std::size_t scanned_ = 0;
    bool inQuotes_ = false;
    bool rowWhole_ = false;
    long line_ = 1;
    long rowLine_ = 0;
};

// Appends one field, quoted when it holds a comma, a quote, a line end or surrounding blanks.
void AppendCsvField(std::string& out, std::string_view field);

}  // namespace dbtool

// CSV as the tool reads and writes it (RFC 4180): a reader that keeps the line of every
// row for error messages, and the writer's quoting.
#pragma once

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

// Reads rows from a text held by the caller, which must outlive the reader.
// Fields are separated by commas; a field in double quotes may hold commas, tabs, line ends
// and doubled quotes; rows end with CRLF or LF; a leading UTF-8 byte order mark and empty
// lines are skipped. Rows may differ in length; the caller decides what a ragged row means.
class CsvReader {
  public:
    explicit CsvReader(std::string_view text);

    // Reads the next row into fields (replacing them). Returns false at the end of the text.
    // Throws CsvSyntaxError for an unterminated quote, a quote inside an unquoted field, text
    // after a closing quote, or a carriage return without its line feed.
    bool Next(std::vector<std::string>& fields);

    // The line on which the row last returned by Next began.
    long RowLine() const { return rowLine_; }

  private:
    void ReadQuoted(std::string& field, std::size_t column);
    void ReadPlain(std::string& field, std::size_t column);

    std::string_view text_;
    std::size_t pos_ = 0;
    long line_ = 1;
    long rowLine_ = 0;
};

// Appends one field, quoted when it holds a comma, a quote, a line end or surrounding blanks.
void AppendCsvField(std::string& out, std::string_view field);

}  // namespace dbtool

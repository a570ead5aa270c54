// A practice table as CSV: reading a file as whole records (checked field by field, with
// the file, line and column of every fault), adding them as they are read, and writing a
// table back out with the same columns.
#pragma once

#include <cstddef>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "csv.h"
#include "qlmdb/dictionary.h"
#include "qlmdb/writer.h"
#include "record_adder.h"

namespace dbtool {

// Bad input. what() is one line naming the file, line and column where there is one.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The rows of one CSV file of a table (UTF-8), read one at a time as whole records. The
// header row names fields of the table in any order; a missing column reads as 0 or empty.
class TableCsvReader {
  public:
    // Reads the header from source, which must outlive the reader. Throws InputError for an
    // empty file, a malformed header, an unknown or repeated column, and what the source
    // throws. fileName is used in messages only.
    TableCsvReader(const qlmdb::Table& table, CsvSource& source, std::string fileName);

    // Fills record (the table's record length) with the next row; false after the last.
    // Throws InputError for a malformed or ragged row and every value FieldFromText refuses.
    bool Next(std::span<std::byte> record);
    // The line on which the row last read began.
    long RowLine() const { return reader_.RowLine(); }
    // The file's column names, in file order.
    const std::vector<std::string>& header() const { return header_; }
    const qlmdb::Table& table() const { return table_; }
    const std::string& fileName() const { return fileName_; }
    // A reader of the same file from its start; this one must not read any further.
    TableCsvReader Again() const;

  private:
    const qlmdb::Table& table_;
    CsvSource& source_;
    std::string fileName_;
    CsvReader reader_;
    std::vector<std::string> header_;
    std::vector<const qlmdb::Field*> columns_;
    std::vector<std::string> fields_;
};

// Adds the rest of reader's rows through adder as they are read, in file order, so that
// memory stays flat in the file's size; returns how many. Throws the reader's errors; a
// unique key value that is taken (by an earlier row or a record already in the table)
// becomes an InputError naming the row's line and the key's columns. Other engine errors
// pass through as qlmdb::Error. The caller must not commit after an exception.
std::size_t AddTableCsv(RecordAdder& adder, TableCsvReader& reader);

// Writes the table to out: a header naming every field in record order, then one row per
// record in the order of the table's first key; CRLF line ends, UTF-8 texts. Throws
// std::runtime_error for a stored date that names no real day, qlmdb::Error from the engine.
void ExportTableCsv(const qlmdb::Writer& writer, const qlmdb::Table& table, std::ostream& out);

}  // namespace dbtool

// A practice table as CSV: parsing a file into whole records (checked field by field, with
// the file, line and column of every fault), adding them in a write transaction, and writing
// a table back out with the same columns.
#pragma once

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qlmdb/dictionary.h"
#include "qlmdb/writer.h"

namespace dbtool {

// Bad input. what() is one line naming the file, line and column where there is one.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The records of one CSV file of a table, back to back, with the line each came from.
struct TableRows {
    const qlmdb::Table* table = nullptr;
    std::string fileName;
    std::vector<std::string> header;  // the file's column names, in file order
    std::vector<std::byte> records;
    std::vector<long> lines;

    std::size_t count() const { return lines.size(); }
};

// Parses text (the whole CSV file, UTF-8) as records of table. The header row names fields
// of the table in any order; a missing column reads as 0 or empty. Throws InputError for a
// malformed or ragged row, an unknown or repeated column, an empty file, and every value
// FieldFromText refuses. fileName is used in messages only.
TableRows ParseTableCsv(const qlmdb::Table& table, std::string_view text,
                        const std::string& fileName);

// Adds the rows through transaction, in file order. A unique key value that is taken (by an
// earlier row or a record already in the table) becomes an InputError naming the row's line
// and the key's columns; other engine errors pass through as qlmdb::Error. The transaction
// is left to the caller, who must not commit after an exception.
void AddRows(qlmdb::Transaction& transaction, const TableRows& rows);

// Writes the table to out: a header naming every field in record order, then one row per
// record in the order of the table's first key; CRLF line ends, UTF-8 texts. Throws
// std::runtime_error for a stored date that names no real day, qlmdb::Error from the engine.
void ExportTableCsv(const qlmdb::Writer& writer, const qlmdb::Table& table, std::ostream& out);

}  // namespace dbtool

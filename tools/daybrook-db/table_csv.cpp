// CSV import and export of one practice table, over the dictionary's fields.
#include "table_csv.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "csv.h"
#include "field_text.h"
#include "message_text.h"

namespace dbtool {
namespace {

std::string Where(const std::string& file, long line, std::size_t column,
                  std::string_view columnName) {
    std::string where = file + ": line " + std::to_string(line);
    if (column != 0) {
        where += ", column " + std::to_string(column);
        if (!columnName.empty()) {
            where += " (" + ShownValue(columnName) + ")";
        }
    }
    return where + ": ";
}

// The key's bytes in a record: its segments' bytes in order.
std::string KeyBytes(const qlmdb::Key& key, std::span<const std::byte> record) {
    // The string is a byte container here and may hold zero bytes. It serves to test two keys for
    // equality, not to order them.
    std::string bytes;
    for (const qlmdb::Segment& segment : key.segments) {
        bytes.append(reinterpret_cast<const char*>(record.data() + segment.offset), segment.size);
    }
    return bytes;
}

// "column 2 (kind) and column 1 (id)" for the key's fields, as the file has them.
std::string KeyColumns(const qlmdb::Key& key, const std::vector<std::string>& header) {
    std::string text;
    for (const qlmdb::Segment& segment : key.segments) {
        if (!text.empty()) {
            text += " and ";
        }
        // Columns are counted from 1 in the file's order, which need not be the key's. A key field
        // without a column still took part in the key, as zero bytes, so it is named too.
        const auto found = std::find(header.begin(), header.end(), segment.field);
        text += found == header.end()
                    ? "column " + std::string(segment.field) + " (missing, read as 0)"
                    : "column " + std::to_string(found - header.begin() + 1) + " (" +
                          std::string(segment.field) + ")";
    }
    return text;
}

// The line of the first row of the file before `line` that shares a unique key's value
// with record, and that key; 0 when none does. Reads the file again: only a refused row asks.
std::pair<long, const qlmdb::Key*> EarlierRowSharingAKey(TableCsvReader reader,
                                                         std::span<const std::byte> record,
                                                         long line) {
    const qlmdb::Table& table = reader.table();
    std::vector<std::byte> other(table.recordLength);
    // Next has to run first, since RowLine then tells where the row just read began. The scan
    // stops at the refused row itself, which would otherwise match its own keys.
    while (reader.Next(other) && reader.RowLine() < line) {
        for (const qlmdb::Key& key : table.keys) {
            if (key.unique && KeyBytes(key, other) == KeyBytes(key, record)) {
                // The key belongs to the dictionary's table, so the pointer outlives this
                // function's own reader.
                return {reader.RowLine(), &key};
            }
        }
    }
    return {0, nullptr};
}

}  // namespace

TableCsvReader::TableCsvReader(const qlmdb::Table& table, CsvSource& source, std::string fileName)
    : table_(table), source_(source), fileName_(std::move(fileName)), reader_(source) {
    try {
        if (!reader_.Next(header_)) {
            throw InputError(fileName_ + ": line 1: no header row naming the columns");
        }
    } catch (const CsvSyntaxError& error) {
        throw InputError(Where(fileName_, error.line(), error.column(), "") + error.what());
    }
    for (std::size_t c = 0; c < header_.size(); ++c) {
        const std::string& name = header_[c];
        const qlmdb::Field* field = qlmdb::FindField(table, name);
        if (field == nullptr) {
            throw InputError(Where(fileName_, reader_.RowLine(), c + 1, name) +
                             "no such field in table " + std::string(table.name));
        }
        // columns_ holds the fields accepted so far, in step with header_: columns_[c] is the
        // field for column c of each row.
        if (std::find(columns_.begin(), columns_.end(), field) != columns_.end()) {
            throw InputError(Where(fileName_, reader_.RowLine(), c + 1, name) +
                             "the column appears twice");
        }
        columns_.push_back(field);
    }
}

TableCsvReader TableCsvReader::Again() const {
    // The rewind must come first, because the constructor reads the header at once. Both readers
    // share source_, so this one loses its place.
    source_.Rewind();
    return TableCsvReader(table_, source_, fileName_);
}

bool TableCsvReader::Next(std::span<std::byte> record) {
    try {
        if (!reader_.Next(fields_)) {
            return false;
        }
    } catch (const CsvSyntaxError& error) {
        const std::string_view name = error.column() <= header_.size()
                                          ? std::string_view(header_[error.column() - 1])
                                          : std::string_view();
        throw InputError(Where(fileName_, error.line(), error.column(), name) + error.what());
    }
    if (fields_.size() != columns_.size()) {
        // Points at the first column that is missing or surplus: with a header of 5, a row of 3
        // fields is reported at column 4 and a row of 7 at column 6.
        const std::size_t column = std::min(fields_.size(), columns_.size()) + 1;
        throw InputError(Where(fileName_, reader_.RowLine(), column, "") + "the row has " +
                         std::to_string(fields_.size()) + " fields, the header " +
                         std::to_string(columns_.size()));
    }
    // Fields without a column in the file keep these zeros, and nothing of the previous row stays
    // in the caller's buffer.
    std::fill(record.begin(), record.end(), std::byte{0});
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        // A returned reason means that the value was refused. The record is then partly filled and
        // must not be used.
        if (auto reason = FieldFromText(*columns_[c], fields_[c], record)) {
            throw InputError(Where(fileName_, reader_.RowLine(), c + 1, columns_[c]->name) +
                             *reason);
        }
    }
    return true;
}

// One buffer serves all rows. It still holds the refused row when Add throws, which the search for
// the earlier duplicate needs.
std::size_t AddTableCsv(RecordAdder& adder, TableCsvReader& reader) {
    const qlmdb::Table& table = reader.table();
    std::vector<std::byte> record(table.recordLength);
    std::size_t count = 0;
    while (reader.Next(record)) {
        try {
            adder.Add(table.number, record);
        } catch (const qlmdb::Error& error) {
            // Other engine errors are not the fault of a row's content and go on unchanged.
            if (error.kind() != qlmdb::ErrorKind::DuplicateKey) {
                throw;
            }
            const std::string where =
                reader.fileName() + ": line " + std::to_string(reader.RowLine()) + ", ";
            // Name the key that an earlier row of the file shares, or else the record's
            // identity, which an existing record of the table must share.
            const auto [line, key] =
                EarlierRowSharingAKey(reader.Again(), record, reader.RowLine());
            // Both outcomes throw, so reader is not read again after Again() has moved the shared
            // source.
            if (key != nullptr) {
                throw InputError(where + KeyColumns(*key, reader.header()) + ": duplicate of key " +
                                 std::to_string(key->number) + " of line " + std::to_string(line));
            }
            const qlmdb::Key& primary = qlmdb::PrimaryKey(table);
            throw InputError(where + KeyColumns(primary, reader.header()) + ": duplicate of key " +
                             std::to_string(primary.number) + " of a record already in table " +
                             std::string(table.name));
        }
        ++count;
    }
    return count;
}

void ExportTableCsv(const qlmdb::Writer& writer, const qlmdb::Table& table, std::ostream& out) {
    std::string buffer;
    for (const qlmdb::Field& field : table.fields) {
        // An empty buffer marks the first column here. The rows below need a flag instead, since
        // the buffer may still hold earlier rows and a first field may have an empty text.
        if (!buffer.empty()) {
            buffer += ',';
        }
        AppendCsvField(buffer, field.name);
    }
    buffer += "\r\n";
    writer.ForEach(qlmdb::PrimaryKey(table).number, [&](qlmdb::RecordBytes record) {
        bool first = true;
        for (const qlmdb::Field& field : table.fields) {
            if (!first) {
                buffer += ',';
            }
            first = false;
            AppendCsvField(buffer, FieldToText(field, record));
        }
        buffer += "\r\n";
        // Written out once it passes 65,536 bytes, and between rows, so the buffer stays small
        // however large the table is.
        if (buffer.size() > (1 << 16)) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    });
    // Writes what is left since the last full buffer; for an empty table that is the header line
    // alone.
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.flush();
}

}  // namespace dbtool

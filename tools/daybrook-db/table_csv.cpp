// CSV import and export of one practice table, over the dictionary's fields.
#include "table_csv.h"

#include <algorithm>
#include <cstring>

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
        const auto found = std::find(header.begin(), header.end(), segment.field);
        text += found == header.end()
                    ? "column " + std::string(segment.field) + " (missing, read as 0)"
                    : "column " + std::to_string(found - header.begin() + 1) + " (" +
                          std::string(segment.field) + ")";
    }
    return text;
}

[[noreturn]] void ThrowDuplicate(const TableRows& rows, std::size_t index) {
    const std::size_t length = rows.table->recordLength;
    const std::span<const std::byte> record(rows.records.data() + index * length, length);
    // Name the key that an earlier row of the file shares, or else the record's identity,
    // which an existing record of the table must share.
    for (const qlmdb::Key& key : rows.table->keys) {
        if (!key.unique) {
            continue;
        }
        const std::string value = KeyBytes(key, record);
        for (std::size_t earlier = 0; earlier < index; ++earlier) {
            const std::span<const std::byte> other(rows.records.data() + earlier * length, length);
            if (KeyBytes(key, other) == value) {
                throw InputError(rows.fileName + ": line " + std::to_string(rows.lines[index]) +
                                 ", " + KeyColumns(key, rows.header) + ": duplicate of key " +
                                 std::to_string(key.number) + " of line " +
                                 std::to_string(rows.lines[earlier]));
            }
        }
    }
    const qlmdb::Key& key = qlmdb::PrimaryKey(*rows.table);
    throw InputError(rows.fileName + ": line " + std::to_string(rows.lines[index]) + ", " +
                     KeyColumns(key, rows.header) + ": duplicate of key " +
                     std::to_string(key.number) + " of a record already in table " +
                     std::string(rows.table->name));
}

}  // namespace

TableRows ParseTableCsv(const qlmdb::Table& table, std::string_view text,
                        const std::string& fileName) {
    TableRows rows;
    rows.table = &table;
    rows.fileName = fileName;
    CsvReader reader(text);
    std::vector<std::string> fields;
    bool headerRead = false;
    try {
        if (!reader.Next(rows.header)) {
            throw InputError(fileName + ": line 1: no header row naming the columns");
        }
        std::vector<const qlmdb::Field*> columns;
        for (std::size_t c = 0; c < rows.header.size(); ++c) {
            const std::string& name = rows.header[c];
            const qlmdb::Field* field = qlmdb::FindField(table, name);
            if (field == nullptr) {
                throw InputError(Where(fileName, reader.RowLine(), c + 1, name) +
                                 "no such field in table " + std::string(table.name));
            }
            if (std::find(columns.begin(), columns.end(), field) != columns.end()) {
                throw InputError(Where(fileName, reader.RowLine(), c + 1, name) +
                                 "the column appears twice");
            }
            columns.push_back(field);
        }
        headerRead = true;
        const std::size_t length = table.recordLength;
        while (reader.Next(fields)) {
            if (fields.size() != columns.size()) {
                const std::size_t column = std::min(fields.size(), columns.size()) + 1;
                throw InputError(Where(fileName, reader.RowLine(), column, "") + "the row has " +
                                 std::to_string(fields.size()) + " fields, the header " +
                                 std::to_string(columns.size()));
            }
            rows.records.resize(rows.records.size() + length);
            const std::span<std::byte> record(rows.records.data() + rows.records.size() - length,
                                              length);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (auto reason = FieldFromText(*columns[c], fields[c], record)) {
                    throw InputError(Where(fileName, reader.RowLine(), c + 1, columns[c]->name) +
                                     *reason);
                }
            }
            rows.lines.push_back(reader.RowLine());
        }
    } catch (const CsvSyntaxError& error) {
        const std::string_view name = headerRead && error.column() <= rows.header.size()
                                          ? std::string_view(rows.header[error.column() - 1])
                                          : std::string_view();
        throw InputError(Where(fileName, error.line(), error.column(), name) + error.what());
    }
    return rows;
}

void AddRows(qlmdb::Transaction& transaction, const TableRows& rows) {
    const std::size_t length = rows.table->recordLength;
    for (std::size_t i = 0; i < rows.count(); ++i) {
        try {
            transaction.Add(rows.table->number,
                            qlmdb::RecordBytes(rows.records.data() + i * length, length));
        } catch (const qlmdb::Error& error) {
            if (error.kind() != qlmdb::ErrorKind::DuplicateKey) {
                throw;
            }
            ThrowDuplicate(rows, i);
        }
    }
}

void ExportTableCsv(const qlmdb::Writer& writer, const qlmdb::Table& table, std::ostream& out) {
    std::string buffer;
    for (const qlmdb::Field& field : table.fields) {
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
        if (buffer.size() > (1 << 16)) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    });
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.flush();
}

}  // namespace dbtool

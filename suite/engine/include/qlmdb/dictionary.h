// The engine's compiled-in data dictionary: the practice tables, their record layouts and keys.
// The engine builds its indexes from it; the tools build CSV columns and generated records from it.
#ifndef QLMDB_DICTIONARY_H
#define QLMDB_DICTIONARY_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qlmdb {

// Stored in every database; a database made with another version is refused by
// XRB_InitDataBase (XRB_INIT_VERSION) and by the writer.
inline constexpr uint32_t kDictionaryVersion = 1;

// How a field's bytes are read. Integers are little-endian in records; Date is a DateNum
// (signed 32-bit day number). Char is one byte of text (e.g. `recordType`). Text is a
// fixed-size, zero-padded byte string of at most `maxChars` bytes (maxChars == size means the
// text may fill the field with no terminator).
enum class FieldType : uint8_t { Int8, UInt8, Int16, Int32, Date, Char, Text };

struct Field {
    std::string_view name;  // the record field's name, e.g. "patientId"
    uint16_t offset;
    uint16_t size;  // bytes: 1 for Int8/UInt8/Char, 2 for Int16, 4 for Int32/Date
    FieldType type;
    uint16_t maxChars;  // Text only: the longest text the field holds; else 0
};

// One segment of a key: a field's bytes, compared in the field's order (integers numerically,
// texts bytewise up to their first zero byte).
struct Segment {
    std::string_view field;
    uint16_t offset;
    uint16_t size;
    FieldType type;
};

struct Key {
    int16_t number;   // engine key number, e.g. 20
    bool unique;      // a second record with the same key value is refused
    uint16_t length;  // the key value's length in bytes (sum of the segment sizes)
    std::span<const Segment> segments;
};

// A field whose value is the key value of a record of another table, by that table's unique
// key `keyNo`: a walk of the table is followed by finds of those records.
struct Reference {
    uint16_t offset;  // of the field in the record
    uint16_t size;    // the field's bytes: the key's length
    int16_t keyNo;
};

struct Table {
    int16_t number;         // the table's own engine number, the lowest of its range
    int16_t lastNumber;     // the highest key number of its range; numbers in between name it too
    std::string_view name;  // e.g. "ProcLog" (CSV files are named after it)
    uint16_t recordLength;
    std::span<const Field> fields;  // in offset order
    std::span<const Key> keys;      // keys[0] is unique: the record's identity (primary key)
    std::span<const Reference> references = {};
};

// Every table of the dictionary, in table-number order. Valid for the whole process.
std::span<const Table> Tables();

// The longest record of any table, for buffers that hold any record.
size_t LongestRecordLength();

// The table whose own number is `number`; nullptr when none.
const Table* TableByNumber(int16_t number);

// The table whose number range holds `number` (its own number or any of its key numbers,
// defined or not); nullptr when none. FeeSchedule answers to 106 and 107.
const Table* TableForNumber(int16_t number);

// The key definition numbered `keyNo`; nullptr when the dictionary defines no such key
// (a table's own number is not a key).
const Key* KeyByNumber(int16_t keyNo);

// The table named `name` ("ProcLog"; the long form "ProcLogTable" is accepted too);
// nullptr when none. Exact, case-sensitive match.
const Table* TableByName(std::string_view name);

// The field named `name` of `table`; nullptr when none.
const Field* FindField(const Table& table, std::string_view name);

// The key by which a record is identified: its table's first (unique) key.
inline const Key& PrimaryKey(const Table& table) {
    return table.keys.front();
}

}  // namespace qlmdb

#endif

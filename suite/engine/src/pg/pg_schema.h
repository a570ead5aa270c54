// The practice's schema on the server: one SQL table per dictionary table, whose columns are
// the dictionary's fields by name with SQL types (for the practice's own SQL tools), plus
// the engine's own: `_id` (the record's number, which names its lock), `_raw` (the record's
// bytes as written, without their trailing zero bytes, which the engine reads back and pads
// again; a whole record, as older builds wrote, reads the same) and `_k<key number>` per key
// (the index
// key, in the order-preserving form of key_codec.h, so that bytea order is key order).
#ifndef QLMDB_PG_SCHEMA_H
#define QLMDB_PG_SCHEMA_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pg_connection.h"
#include "qlmdb/dictionary.h"

namespace qlmdb::internal::pg {

// The channel of the commit and lock news: payload a table number, or "lock".
inline constexpr const char* kNewsChannel = "daybrook_news";
inline constexpr const char* kLockNews = "lock";
// The arguments of the advisory lock of the database hold: shared per session in access
// mode 1, exclusive for mode 2 and the hold of other modules. A record lock is (table
// number, _id); no table has number 0.
inline constexpr const char* kHoldLock = "0, 0";

std::string TableName(const Table& table);
std::string KeyColumn(const Key& key);

// The place of `table` in Tables(), which the per-table state of readers and moves is kept by.
inline size_t PlaceOf(const Table& table) {
    return static_cast<size_t>(&table - Tables().data());
}
// The procedure log grows with every day of the practice; the other tables stay smaller.
inline bool IsLog(const Table& table) {
    return table.name == "ProcLog";
}

// The statements that make the schema in an empty database, and let only the connected role
// connect to it, to be run in one transaction; without the keys' indexes and the primary
// key of `_id` unless `withIndexes` (a bulk move builds them after its rows).
std::string SchemaSql(bool withIndexes);
// The unique index of a key's column, its name and the statement that builds it.
std::string IndexName(const Table& table, const Key& key);
std::string IndexSql(const Table& table, const Key& key);

enum class Found { Ready, Empty, Foreign, WrongVersion };
// What the connected database holds; `version` is set for WrongVersion. Throws Error(Storage).
Found Inspect(Connection& connection, uint32_t& version);

// The least byte string above every string that begins with `prefix` (the end of a key
// range); for an empty prefix, one above every index key.
std::string KeyRangeEnd(const std::string& prefix);

// bytea's hex text of `n` bytes.
std::string HexText(const uint8_t* bytes, size_t n);

// The bytes of a record that `_raw` keeps: its length without the trailing zero bytes.
size_t RawLength(const uint8_t* record, size_t length);
// The record of `table` from a `_raw` value of `size` bytes, padded with zero bytes to the
// record's length into `out`; false when the value is longer than a record.
bool RecordFromRaw(const Table& table, const char* raw, int size, uint8_t* out);

// The columns a write fills, and the record's values for them as text (bytea in hex); an
// absent value is NULL (a date of 0 or outside years 1..9999).
std::string WriteColumns(const Table& table);
std::vector<std::optional<std::string>> RowValues(const Table& table, const uint8_t* record);
// Appends the record as a row of binary COPY (the columns of WriteColumns): the same values
// as RowValues, in their types' binary forms.
void AppendCopyRow(std::string& out, const Table& table, const uint8_t* record);

// A condition, for a statement on `table` aliased t, that is true when another session
// holds the lock of the row's record (advisory locks listed in pg_locks).
std::string LockedCondition(const Table& table);

}  // namespace qlmdb::internal::pg

#endif

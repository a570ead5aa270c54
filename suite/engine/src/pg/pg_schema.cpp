// The server schema: its statements, what a database holds, and records as column values.
#include "pg_schema.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "key_codec.h"
#include "pg_access.h"
#include "qlmdb/cp1252.h"
#include "qlmdb/error.h"

namespace qlmdb::internal::pg {
namespace {

// SchemaSql writes this into daybrook_meta and Inspect compares it; a database stamped with any
// other text counts as Foreign.
constexpr std::string_view kFormatName = "daybrook practice database";

// The column types must agree with the widths AppendField sends, since binary COPY reads each
// value by its column's type: four bytes for integer and date, two for smallint.
const char* SqlType(FieldType type) {
    switch (type) {
        case FieldType::Int32:
            return "integer";
        case FieldType::Date:
            return "date";
        case FieldType::Char:
        case FieldType::Text:
            return "text";
        default:
            return "smallint";
    }
}

constexpr int64_t kLastDay = 3652059;  // 31 December 9999, the last day a date column holds

// Reads a little-endian integer of f.size bytes at the field's offset, widened to 64 bits.
int64_t IntOf(const Field& f, const uint8_t* record) {
    uint64_t v = 0;
    for (size_t i = 0; i < f.size; ++i) {
        v |= uint64_t{record[f.offset + i]} << (8 * i);
    }
    const bool isSigned = f.type != FieldType::UInt8 && f.type != FieldType::Char;
    // Copies the sign bit into the higher bytes: FE FF in a signed two-byte field is read as
    // 0xFFFE and becomes -2. UInt8 and Char stay as they are, so FE alone is 254 there.
    if (isSigned && f.size < 8 && (v >> (8 * f.size - 1)) != 0) {
        v |= ~uint64_t{0} << (8 * f.size);
    }
    return static_cast<int64_t>(v);
}

// The ISO text of day number `day` (1 = 1 January of year 1), or nothing outside years
// 1..9999 and for 0, which is no date.
std::optional<std::string> DateText(int64_t day) {
    if (day < 1 || day > kLastDay) {
        return std::nullopt;
    }
    // Civil date from days since 1 March of year 0 (400-year eras of 146097 days).
    const int64_t z = day + 305;
    // Day 730120 traced: z is 730425, so era is 4 and doe, the day of the era, 146037. The leap
    // days taken out, yoe is 399 and doy 306, counted from 1 March. Then mp is 10, d is 1 and m is
    // 1, which gives 2000-01-01.
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The year starts in March here, which puts the leap day at its end; the months then follow a
    // pattern of 153 days in every five.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the year that began the March before, so they take one more.
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(y), static_cast<int>(m),
                  static_cast<int>(d));
    return text;
}

// A field as the text of its column's value; nothing, for NULL, comes only from a Date that is no
// date.
std::optional<std::string> FieldValue(const Field& f, const uint8_t* record) {
    switch (f.type) {
        case FieldType::Date:
            return DateText(IntOf(f, record));
        case FieldType::Char: {
            const char c = static_cast<char>(record[f.offset]);
            // A zero byte becomes the empty string, because a text column cannot hold one.
            return c == 0 ? std::string() : Cp1252ToUtf8(std::string_view(&c, 1));
        }
        case FieldType::Text: {
            const char* p = reinterpret_cast<const char*>(record) + f.offset;
            // strnlen stops at the first zero byte or at the field's size, as a text that fills
            // its field has no terminator.
            return Cp1252ToUtf8(std::string_view(p, strnlen(p, f.size)));
        }
        default:
            return std::to_string(IntOf(f, record));
    }
}

// Binary COPY's pieces: integers big-endian, each value after its 32-bit length.
void AppendBigEndian(std::string& out, uint64_t v, size_t bytes) {
    for (size_t i = bytes; i-- > 0;) {
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

void AppendValue(std::string& out, std::string_view bytes) {
    AppendBigEndian(out, bytes.size(), 4);
    out += bytes;
}

// A field in its type's binary form, as a write's COPY sends it; NULL for no date.
void AppendField(std::string& out, const Field& f, const uint8_t* record) {
    if (f.type == FieldType::Char || f.type == FieldType::Text) {
        // FieldValue gives these two types a string in each case, so the dereference needs no
        // check.
        AppendValue(out, *FieldValue(f, record));
        return;
    }
    const int64_t v = IntOf(f, record);
    switch (f.type) {
        case FieldType::Date: {
            constexpr int64_t kServerEpoch = 730120;  // 1 January 2000, the server's day 0
            if (v < 1 || v > kLastDay) {
                // A length of -1 stands for NULL, and no bytes follow it.
                AppendBigEndian(out, 0xFFFFFFFF, 4);  // NULL
                return;
            }
            AppendBigEndian(out, 4, 4);
            // Days before 2000 are negative and go out in two's complement: day 730119 is -1, sent
            // as FF FF FF FF after its length of 4, and so distinct from NULL.
            AppendBigEndian(out, static_cast<uint64_t>(v - kServerEpoch), 4);
            return;
        }
        case FieldType::Int32:
            AppendBigEndian(out, 4, 4);
            AppendBigEndian(out, static_cast<uint64_t>(v), 4);
            return;
        default:
            AppendBigEndian(out, 2, 4);
            AppendBigEndian(out, static_cast<uint64_t>(v), 2);
            return;
    }
}

}  // namespace

// The server's hex input form for bytea: the bytes 00 AF give \x00af, and no bytes give \x alone.
std::string HexText(const uint8_t* bytes, size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "\\x";
    out.reserve(2 + 2 * n);
    for (size_t i = 0; i < n; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// The exclusive upper bound of all keys that begin with `prefix`, for a condition of the form >=
// prefix AND < end. It also takes in longer keys, such as those that end with a primary key.
std::string KeyRangeEnd(const std::string& prefix) {
    std::string end = prefix;
    // A byte of FF cannot be raised, so it is dropped and the one before it raised: 12 FF gives
    // 13, which sorts after each key that begins with 12 FF.
    while (!end.empty() && static_cast<uint8_t>(end.back()) == 0xFF) {
        end.pop_back();
    }
    if (end.empty()) {
        // Nothing is left to raise, so the bound is longer than the longest key, and all FF, to
        // sort after each of them.
        return std::string(kMaxIndexKey + 1, '\xFF');
    }
    end.back() = static_cast<char>(static_cast<uint8_t>(end.back()) + 1);
    return end;
}

std::string TableName(const Table& table) {
    return Quoted(table.name);
}

std::string KeyColumn(const Key& key) {
    return "_k" + std::to_string(key.number);
}

// Builds the whole schema as one string of statements. Without indexes, the tables get neither the
// primary key nor the key indexes, while columns and triggers are the same. The function
// daybrook_news comes first because each table's trigger names it.
std::string SchemaSql(bool withIndexes) {
    std::string sql =
        "CREATE TABLE daybrook_meta (format text NOT NULL, dictionary integer NOT NULL);"
        "INSERT INTO daybrook_meta VALUES ('" +
        std::string(kFormatName) + "', " + std::to_string(kDictionaryVersion) +
        ");"
        // Every statement that writes a table tells the readers' sessions at its commit.
        "CREATE FUNCTION daybrook_news() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN PERFORM pg_notify('" +
        std::string(kNewsChannel) + "', TG_ARGV[0]); RETURN NULL; END$$;";
    for (const Table& table : Tables()) {
        const std::string name = TableName(table);
        sql += "CREATE TABLE " + name + " (_id integer GENERATED BY DEFAULT AS IDENTITY" +
               (withIndexes ? " PRIMARY KEY" : "") + ", _raw bytea NOT NULL";
        for (const Key& key : table.keys) {
            sql += ", " + KeyColumn(key) + " bytea NOT NULL";
        }
        for (const Field& f : table.fields) {
            sql += ", " + Quoted(f.name) + " " + SqlType(f.type);
        }
        sql += ");";
        for (const Key& key : table.keys) {
            sql += withIndexes ? IndexSql(table, key) + ";" : "";
        }
        // The table's number is the trigger's argument, which the function sends as the
        // notification's payload. It fires once per statement, however many rows were written.
        sql += "CREATE TRIGGER " + Quoted(std::string(table.name) + "_news") +
               " AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " + name +
               " FOR EACH STATEMENT EXECUTE FUNCTION daybrook_news('" +
               std::to_string(table.number) + "');";
    }
    // Only the suite's role may connect: any role that can take its locks can stop its reports.
    return sql + OnlyTheSuitesRoleConnects() + ";";
}

// The table's name is part of it because index names share one namespace within a schema.
std::string IndexName(const Table& table, const Key& key) {
    return Quoted(std::string(table.name) + KeyColumn(key));
}

std::string IndexSql(const Table& table, const Key& key) {
    // Index keys of duplicates end with the primary key, so every key's column is unique.
    return "CREATE UNIQUE INDEX " + IndexName(table, key) + " ON " + TableName(table) + " (" +
           KeyColumn(key) + ")";
}

// Tells whether the database is empty, foreign, of another dictionary version or ready. `version`
// is set only when the stamp carries this format's name, so it means nothing after Empty or
// Foreign.
Found Inspect(Connection& connection, uint32_t& version) {
    // to_regclass gives NULL for a table that does not exist, where selecting from it would fail.
    Result meta = connection.Query("SELECT to_regclass('daybrook_meta') IS NOT NULL");
    if (std::string_view(PQgetvalue(meta.get(), 0, 0)) != "t") {
        Result count = connection.Query(
            "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') "
            "AND n.nspname NOT LIKE 'pg_toast%' AND c.relkind IN ('r', 'v', 'm', 'p', 'f', 'S') "
            // The suite's sign-on users and audit trail may come before the practice.
            "AND c.relname NOT IN ('daybrook_users', 'daybrook_signon_failures', "
            "'daybrook_audit')");
        return std::string_view(PQgetvalue(count.get(), 0, 0)) == "0" ? Found::Empty
                                                                      : Found::Foreign;
    }
    Result stamp = connection.Query("SELECT format, dictionary FROM daybrook_meta");
    // The stamp must be a single row; none or several make the database Foreign.
    if (PQntuples(stamp.get()) != 1 || PQgetvalue(stamp.get(), 0, 0) != kFormatName) {
        return Found::Foreign;
    }
    version = static_cast<uint32_t>(std::stoul(PQgetvalue(stamp.get(), 0, 1)));
    return version == kDictionaryVersion ? Found::Ready : Found::WrongVersion;
}

// Cuts the zeros at the end only, which RecordFromRaw puts back: 05 00 07 00 00 has length 3, and
// a record of zeros has length 0.
size_t RawLength(const uint8_t* record, size_t length) {
    while (length > 0 && record[length - 1] == 0) {
        --length;
    }
    return length;
}

bool RecordFromRaw(const Table& table, const char* raw, int size, uint8_t* out) {
    const auto n = static_cast<size_t>(size);
    // A stored form may be shorter than the record but not longer. On false, `out` has not been
    // touched; otherwise all recordLength bytes of it are written.
    if (size < 0 || n > table.recordLength) {
        return false;
    }
    std::memcpy(out, raw, n);
    std::memset(out + n, 0, table.recordLength - n);
    return true;
}

// The order here, _raw, then keys, then fields, is also that of RowValues and AppendCopyRow.
// Values are matched to columns by place, so a change to one needs the same change in all three.
// _id is not among them.
std::string WriteColumns(const Table& table) {
    std::string columns = "_raw";
    for (const Key& key : table.keys) {
        columns += ", " + KeyColumn(key);
    }
    for (const Field& f : table.fields) {
        columns += ", " + Quoted(f.name);
    }
    return columns;
}

std::vector<std::optional<std::string>> RowValues(const Table& table, const uint8_t* record) {
    std::vector<std::optional<std::string>> values;
    // Keys and _raw go as hex text, in contrast to AppendCopyRow, which sends their bytes as they
    // are.
    values.push_back(HexText(record, RawLength(record, table.recordLength)));
    for (const Key& key : table.keys) {
        const std::string index = IndexKeyOfRecord(table, key, record);
        values.push_back(HexText(reinterpret_cast<const uint8_t*>(index.data()), index.size()));
    }
    for (const Field& f : table.fields) {
        values.push_back(FieldValue(f, record));
    }
    return values;
}

void AppendCopyRow(std::string& out, const Table& table, const uint8_t* record) {
    // Each row of a binary COPY opens with its column count in 16 bits; the 1 is _raw. The
    // stream's header and trailer are not written here.
    AppendBigEndian(out, 1 + table.keys.size() + table.fields.size(), 2);
    AppendValue(out, std::string_view(reinterpret_cast<const char*>(record),
                                      RawLength(record, table.recordLength)));
    for (const Key& key : table.keys) {
        AppendValue(out, IndexKeyOfRecord(table, key, record));
    }
    for (const Field& f : table.fields) {
        AppendField(out, f, record);
    }
}

// A condition for a WHERE or a select list; the statement must call the table `t`.
std::string LockedCondition(const Table& table) {
    // The locks listed once per statement, as an array: a subquery in the row's place would
    // cost a pass over the lock list for every row of a page.
    return "t._id::oid = ANY (ARRAY(SELECT l.objid FROM pg_locks l WHERE l.locktype = "
           "'advisory' AND l.database = (SELECT oid FROM pg_database WHERE datname = "
           "current_database()) AND l.classid = " +
           std::to_string(table.number) + " AND l.objsubid = 2 AND l.granted))";
}

}  // namespace qlmdb::internal::pg

// The server's check: each table streamed once (binary COPY of _id, _raw and every other
// written column as text), each row's columns compared with what its _raw would be written
// as; then the keys' columns grouped for values held twice, and their indexes looked up.
// Findings name a row by its _id and a column by its name, never a value: they may be shown
// to anyone at the desk.
#include "pg_check.h"

#include <optional>
#include <vector>

#include "pg_copy_out.h"
#include "pg_schema.h"
#include "pg_writer.h"

namespace qlmdb::internal::pg {
namespace {

// Checks that what the server holds beside each raw record is what that record would produce, and
// hands every mismatch to a callback as text. CheckServerPractice opens one read-only snapshot and
// takes a single ServerChecker through the tables, first Rows, then Keys. Rows decodes each
// streamed row through Row, while Keys asks the server's own catalog and grouping. Both report
// through Say, which counts into the caller's totals, and end with SayRest. The checker holds only
// references, so the connection, callback and totals must outlive it.
class ServerChecker {
  public:
    ServerChecker(Connection& c, const std::function<void(const std::string&)>& finding,
                  CheckTotals& totals)
        : c_(c), finding_(finding), totals_(totals) {}

    void Rows(const Table& table) {
        said_ = 0;
        std::string select = "SELECT _id, _raw";
        std::vector<std::string> columns;
        // Key columns first, then fields: Row pairs these by position with what RowValues returns,
        // so both must keep the same order.
        for (const Key& key : table.keys) {
            columns.push_back(KeyColumn(key));
        }
        for (const Field& f : table.fields) {
            columns.push_back(Quoted(f.name));
        }
        // Cast to text, a value's binary COPY form is its plain characters, which Row can compare
        // byte for byte with the strings of RowValues.
        for (const std::string& column : columns) {
            select += ", " + column + "::text";
        }
        std::vector<uint8_t> record(table.recordLength);
        ForEachCopiedRow(c_, "(" + select + " FROM " + TableName(table) + ")",
                         [&](std::span<const CopiedValue> values) {
                             Row(table, columns, values, record.data());
                             return true;
                         });
        SayRest(table);
    }

    void Keys(const Table& table) {
        said_ = 0;
        Result primary = c_.Query(
            "SELECT count(*) FROM pg_index WHERE indrelid = $1::regclass AND indisprimary "
            "AND indisvalid",
            {TableName(table)});
        if (std::string_view(PQgetvalue(primary.get(), 0, 0)) != "1") {
            Say(table, "has no valid primary key of _id");
        }
        for (const Key& key : table.keys) {
            const std::string column = KeyColumn(key);
            // The inner query gives one row per value held more than once, so n counts values, not
            // records: A, A, A, B, B, C gives 2. GROUP BY puts NULLs in one group, so two NULL
            // keys count as a repeated value too.
            Result twice =
                c_.Query("SELECT count(*) FROM (SELECT " + column + " FROM " + TableName(table) +
                         " GROUP BY " + column + " HAVING count(*) > 1) d");
            if (const std::string n = PQgetvalue(twice.get(), 0, 0); n != "0") {
                Say(table, "key " + std::to_string(key.number) + ": " + n +
                               " values are held by more than one record");
            }
            // The index is found by its name. An index over several columns would only make their
            // combination unique, hence indnatts = 1.
            Result index = c_.Query(
                "SELECT count(*) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                "WHERE c.relname = $1 AND i.indrelid = $2::regclass AND i.indisunique "
                "AND i.indisvalid AND i.indnatts = 1",
                {std::string(table.name) + column, TableName(table)});
            if (std::string_view(PQgetvalue(index.get(), 0, 0)) != "1") {
                Say(table, "key " + std::to_string(key.number) + " has no valid unique index " +
                               IndexName(table, key));
            }
        }
        SayRest(table);
    }

  private:
    void Row(const Table& table, const std::vector<std::string>& columns,
             std::span<const CopiedValue> values, uint8_t* record) {
        // Counted before _raw is looked at, so a row that cannot be decoded is still in the
        // totals; 10 rows of a table with 3 keys add 30 entries.
        ++totals_.records;
        totals_.entries += table.keys.size();
        const std::string row = "_id " + std::to_string(BigEndianId(values[0]));
        // A NULL _raw (length -1) or one that RecordFromRaw refuses ends the row here, since
        // without a record there is nothing to compare the columns with.
        if (values[1].length < 0 ||
            !RecordFromRaw(table, values[1].data, values[1].length, record)) {
            Say(table, row + ": _raw holds " + std::to_string(values[1].length) +
                           " bytes, more than a record's " + std::to_string(table.recordLength));
            return;
        }
        // The values a write of this record fills in, after its _raw.
        const std::vector<std::optional<std::string>> written = RowValues(table, record);
        for (size_t c = 0; c < columns.size(); ++c) {
            // The row starts with _id and _raw, the written values with _raw alone, hence the two
            // offsets. With 2 keys, the first field is columns[2], held in values[4] and wanted in
            // written[3].
            const CopiedValue& held = values[c + 2];
            const std::optional<std::string>& wanted = written[c + 1];
            // NULL matches only a value that a write would leave out; an empty text has length 0
            // and is not the same as NULL.
            const bool same =
                held.length < 0
                    ? !wanted
                    : wanted &&
                          std::string_view(held.data, static_cast<size_t>(held.length)) == *wanted;
            if (same) {
                continue;
            }
            Say(table,
                row + ": " +
                    (c < table.keys.size() ? "key " + std::to_string(table.keys[c].number) +
                                                 " does not reach the record (its column " +
                                                 columns[c] + " is not the key of _raw)"
                                           : "column " + columns[c] + " does not match _raw"));
        }
    }

    // Reads the binary integer most significant byte first: 00 00 01 02 gives 258. The shifts are
    // done unsigned and cast at the end, so FF FF FF FE gives -2. A NULL, with length -1, gives 0.
    static int32_t BigEndianId(const CopiedValue& id) {
        uint32_t v = 0;
        for (int i = 0; i < id.length && i < 4; ++i) {
            v = v << 8 | static_cast<uint8_t>(id.data[i]);
        }
        return static_cast<int32_t>(v);
    }

    // Every finding reaches the totals, but only the first 20 of a walk reach the callback; the
    // 21st is just counted.
    void Say(const Table& table, const std::string& what) {
        ++totals_.findings;
        if (++said_ <= kSaidPerTable) {
            finding_(std::string(table.name) + " " + what);
        }
    }

    // Must end each walk, before the next one resets said_. After 23 findings it reports 3 more;
    // after 20 or fewer it says nothing.
    void SayRest(const Table& table) {
        if (said_ > kSaidPerTable) {
            finding_(std::string(table.name) + ": " + std::to_string(said_ - kSaidPerTable) +
                     " more findings");
        }
    }

    // Findings shown per table and walk; the rest are counted.
    static constexpr uint64_t kSaidPerTable = 20;
    Connection& c_;
    const std::function<void(const std::string&)>& finding_;
    CheckTotals& totals_;
    // Findings of the current walk, shown or not; Rows and Keys each start it at 0, so each has
    // its own 20.
    uint64_t said_ = 0;
};

}  // namespace

CheckTotals CheckServerPractice(const std::string& uri,
                                const std::function<void(const std::string&)>& finding,
                                const std::function<void(const std::string&)>& walking) {
    // The practice's dictionary version is checked as the connection is made.
    const std::unique_ptr<Connection> c = ConnectToPractice(uri);
    // Repeatable read gives the COPY and the later key queries of all tables one snapshot, so
    // records written meanwhile cannot pass for mismatches.
    c->Run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    CheckTotals totals;
    ServerChecker checker(*c, finding, totals);
    for (const Table& table : Tables()) {
        walking(std::string(table.name));
        checker.Rows(table);
        checker.Keys(table);
    }
    // Nothing was written, so this only ends the snapshot. If a walk throws, the connection closes
    // instead and the server drops the transaction.
    c->Run("COMMIT");
    return totals;
}

}  // namespace qlmdb::internal::pg

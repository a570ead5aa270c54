/*
 * Keeps, for each key number, the rows fetched from the server under their encoded key value, and
 * the values that had no row. Fetch is what fills it: all wanted values travel as one binary array
 * parameter, and the answers land in the newer map. MakeRoom, run before Fetch, turns a full newer
 * map into the older one. Look and Knows read both maps through Held and never ask the server, so
 * a value in neither stays unknown until fetched.
 */
#include "pg_fetched_rows.h"

#include <cstring>

#include "key_codec.h"
#include "pg_schema.h"
#include "qlmdb/error.h"
#include "stored_record.h"

namespace qlmdb::internal::pg {
namespace {

constexpr uint32_t kByteaOid = 17;

void AppendBigEndian(std::string& out, uint32_t v) {
    // Highest byte first: 17 becomes 00 00 00 11.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>(v >> shift & 0xFF);
    }
}

// bytea[] in binary: dimensions, no nulls, the element type, the length and lower bound of
// the one dimension, then each value's length and bytes.
std::string ByteaArray(const std::vector<std::string>& values) {
    std::string array;
    AppendBigEndian(array, 1);
    AppendBigEndian(array, 0);
    AppendBigEndian(array, kByteaOid);
    AppendBigEndian(array, static_cast<uint32_t>(values.size()));
    AppendBigEndian(array, 1);
    for (const std::string& value : values) {
        AppendBigEndian(array, static_cast<uint32_t>(value.size()));
        array += value;
    }
    return array;
}

int32_t IdOf(const char* bytes) {
    // Read as uint8_t because a plain char may be signed and would spread its sign over the higher
    // bytes; 00 00 01 02 gives 258.
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    return static_cast<int32_t>(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 |
                                b[3]);
}

}  // namespace

// The row belongs to the maps: MakeRoom and Forget can destroy it, so the pointer must not be kept
// across them.
const FetchedRows::Row* FetchedRows::Held(const Key& key, std::string_view value) const {
    const auto of = byKey_.find(key.number);
    if (of == byKey_.end()) {
        return nullptr;
    }
    const std::string wanted(value);
    for (const Rows* rows : {&of->second.newer, &of->second.older}) {
        if (const auto it = rows->find(wanted); it != rows->end()) {
            return &it->second;
        }
    }
    return nullptr;
}

FetchedRows::Answer FetchedRows::Look(const Key& key, std::string_view value, uint8_t* out,
                                      int32_t& id) const {
    // For Unknown and Absent, out and id stay as the caller left them.
    const Row* row = Held(key, value);
    if (row == nullptr) {
        return Answer::Unknown;
    }
    if (!row->found) {
        return Answer::Absent;
    }
    ExpandKnown(row->form.data(), out, TableForNumber(key.number)->recordLength);
    id = row->id;
    return Answer::Found;
}

bool FetchedRows::Knows(const Key& key, std::string_view value) const {
    return Held(key, value) != nullptr;
}

std::vector<std::string> FetchedRows::Fetch(Connection& connection, const Table& table,
                                            const Key& key, const std::vector<std::string>& values,
                                            bool whole) {
    std::string name = "a";  // (a literal + to_string trips a false -Wrestrict of GCC 12)
    name += std::to_string(key.number);
    connection.Prepare(name, "SELECT t._id, t._raw FROM " + TableName(table) + " t WHERE t." +
                                 KeyColumn(key) + " = ANY($1::bytea[])");
    const std::string array = ByteaArray(values);
    const Result r =
        connection.Execute(name, {Param{array.data(), static_cast<int>(array.size())}});
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        throw Error(ErrorKind::Storage,
                    "the records of " + std::string(table.name) + " could not be fetched");
    }
    // Reached only once the statement succeeded, so a failed one marks no value as absent.
    ByKey& of = byKey_[key.number];
    of.table = &table;
    for (const std::string& value : values) {
        of.newer.try_emplace(value);  // absent unless a row below says otherwise
    }
    std::vector<std::string> records;
    std::vector<uint8_t> record(table.recordLength);
    uint8_t encoded[kMaxIndexKey];
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        // IdOf reads four bytes, so the length of the _id is checked first.
        if (PQgetlength(r.get(), row, 0) != 4 ||
            !RecordFromRaw(table, PQgetvalue(r.get(), row, 1), PQgetlength(r.get(), row, 1),
                           record.data())) {
            throw Error(ErrorKind::Storage, "a record of " + std::string(table.name) +
                                                " on the server has the wrong length");
        }
        // The key is not selected but encoded again from the record; it must give the same bytes
        // as the value asked for, or that value's absent entry would stay.
        const size_t n = EncodeKeyOfRecord(key, record.data(), encoded);
        of.newer[std::string(reinterpret_cast<const char*>(encoded), n)] = Row{
            IdOf(PQgetvalue(r.get(), row, 0)), Compact(record.data(), table.recordLength), true};
        if (whole) {
            records.emplace_back(reinterpret_cast<const char*>(record.data()), record.size());
        }
    }
    return records;
}

// With 16000 rows in the newer map and a count of 500, 16500 passes 16384 and the maps rotate; a
// key not fetched yet needs nothing.
void FetchedRows::MakeRoom(const Key& key, size_t count) {
    if (const auto it = byKey_.find(key.number);
        it != byKey_.end() && it->second.newer.size() + count > kMostRows / 2) {
        it->second.older = std::move(it->second.newer);
        it->second.newer.clear();
    }
}

void FetchedRows::Forget(int16_t tableNo) {
    for (auto it = byKey_.begin(); it != byKey_.end();) {
        // erase returns the next iterator, as the erased one is no longer valid. The table pointer
        // is set, since Fetch fills it in as it creates the entry.
        it = tableNo == 0 || it->second.table->number == tableNo ? byKey_.erase(it) : std::next(it);
    }
}

}  // namespace qlmdb::internal::pg

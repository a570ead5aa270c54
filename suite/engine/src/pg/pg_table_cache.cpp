// Whole small tables from the server: one select of (_id, _raw) in binary, limited to one
// row more than the table may have to be kept; indexes built in the engine's key order.
#include "pg_table_cache.h"

#include <algorithm>

#include "key_codec.h"
#include "pg_schema.h"
#include "qlmdb/error.h"

namespace qlmdb::internal::pg {
namespace {

// Spreads the bits of a packed key over the slot number (ids in a row differ in few bits).
size_t Mixed(uint64_t key) {
    const uint64_t h = key * 0x9E3779B97F4A7C15ULL;
    return static_cast<size_t>(h ^ (h >> 29));
}

}  // namespace

std::unique_ptr<TableCache> TableCache::Load(Connection& connection, const Table& table,
                                             size_t limit) {
    const std::string name = "all" + std::to_string(table.number);
    connection.Prepare(name, "SELECT _id, _raw FROM " + TableName(table) + " LIMIT $1::bigint");
    const std::string most = std::to_string(limit + 1);
    Result r = connection.Execute(name, {Param{most.c_str(), 0, true}});
    Check(r.get(), "cannot read " + std::string(table.name));
    if (static_cast<size_t>(PQntuples(r.get())) > limit) {
        return nullptr;
    }
    return std::unique_ptr<TableCache>(new TableCache(table, std::move(r)));
}

TableCache::TableCache(const Table& table, Result rows)
    : table_(table),
      rows_(std::move(rows)),
      indexes_(table.keys.size()),
      exact_(table.keys.size()) {
    PGresult* r = rows_.get();
    const int n = PQntuples(r);
    byRow_.reserve(static_cast<size_t>(n));
    for (int row = 0; row < n; ++row) {
        const int size = PQgetlength(r, row, 1);
        if (PQgetlength(r, row, 0) != 4 || size > table.recordLength) {
            throw Error(ErrorKind::Storage, "a record of " + std::string(table.name) +
                                                " on the server has the wrong length");
        }
        const auto* id = reinterpret_cast<const uint8_t*>(PQgetvalue(r, row, 0));
        byRow_.push_back(Row{reinterpret_cast<const uint8_t*>(PQgetvalue(r, row, 1)),
                             static_cast<uint32_t>(size),
                             static_cast<int32_t>(uint32_t{id[0]} << 24 | uint32_t{id[1]} << 16 |
                                                  uint32_t{id[2]} << 8 | id[3]),
                             nullptr});
    }
}

void TableCache::Copy(const Row& row, uint8_t* out) const {
    RecordFromRaw(table_, reinterpret_cast<const char*>(row.record), static_cast<int>(row.size),
                  out);  // its size was checked when the table was read
}

size_t TableCache::SlotOf(const Key& key) const {
    size_t k = 0;
    while (table_.keys[k].number != key.number) {
        ++k;
    }
    return k;
}

const std::vector<TableCache::Entry>& TableCache::IndexOf(const Key& key) {
    std::unique_ptr<std::vector<Entry>>& index = indexes_[SlotOf(key)];
    if (!index) {
        index = std::make_unique<std::vector<Entry>>();
        index->reserve(byRow_.size());
        std::vector<uint8_t> record(table_.recordLength);
        for (size_t row = 0; row < byRow_.size(); ++row) {
            Copy(byRow_[row], record.data());
            index->push_back(
                Entry{IndexKeyOfRecord(table_, key, record.data()), static_cast<int>(row)});
        }
        std::sort(index->begin(), index->end(),
                  [](const Entry& a, const Entry& b) { return a.indexKey < b.indexKey; });
    }
    return *index;
}

const TableCache::Row* TableCache::First(const Key& key, const std::string& start,
                                         const std::string& after) {
    const std::vector<Entry>& index = IndexOf(key);
    const auto below = [](const Entry& e, const std::string& v) { return e.indexKey < v; };
    auto at =
        after.empty()
            ? std::lower_bound(index.begin(), index.end(), start, below)
            : std::upper_bound(index.begin(), index.end(), after,
                               [](const std::string& v, const Entry& e) { return v < e.indexKey; });
    if (at == index.end() || at->indexKey.compare(0, start.size(), start) != 0) {
        return nullptr;
    }
    return Deliver(*at);
}

uint64_t TableCache::Packed(std::string_view value) {
    uint64_t packed = 0;
    for (const char c : value) {
        packed = packed << 8 | static_cast<uint8_t>(c);
    }
    return packed;
}

const TableCache::Row* TableCache::Exact(const Key& key, std::string_view value) {
    auto& exact = exact_[SlotOf(key)];
    const bool packed = key.length <= sizeof(uint64_t);
    if (!exact) {
        exact = std::make_unique<ExactIndex>();
        if (packed) {
            // Straight from the records: a report's finds need no sorted index.
            size_t size = 16;
            while (size < 2 * byRow_.size()) {
                size *= 2;
            }
            exact->slots.assign(size, Slot{0, nullptr, 0, 0});
            uint8_t encoded[kMaxIndexKey];
            std::vector<uint8_t> record(table_.recordLength);
            for (const Row& row : byRow_) {
                Copy(row, record.data());
                const size_t n = EncodeKeyOfRecord(key, record.data(), encoded);
                const uint64_t packedKey =
                    Packed(std::string_view(reinterpret_cast<const char*>(encoded), n));
                size_t at = Mixed(packedKey) & (size - 1);
                while (exact->slots[at].record != nullptr) {
                    at = (at + 1) & (size - 1);
                }
                exact->slots[at] = Slot{packedKey, row.record, row.size, row.id};
            }
        } else {
            for (const Entry& e : IndexOf(key)) {
                exact->longKeys.emplace(e.indexKey, static_cast<size_t>(e.row));
            }
        }
    }
    if (!packed) {
        const auto found = exact->longKeys.find(value);
        return found != exact->longKeys.end() ? &byRow_[found->second] : nullptr;
    }
    const uint64_t wanted = Packed(value);
    const size_t mask = exact->slots.size() - 1;
    for (size_t at = Mixed(wanted) & mask;; at = (at + 1) & mask) {
        const Slot& slot = exact->slots[at];
        if (slot.record == nullptr) {
            return nullptr;
        }
        if (slot.key == wanted) {
            found_ = Row{slot.record, slot.size, slot.id, nullptr};
            return &found_;
        }
    }
}

const TableCache::Row* TableCache::Deliver(const Entry& entry) {
    found_ = byRow_[static_cast<size_t>(entry.row)];
    found_.indexKey = &entry.indexKey;
    return &found_;
}

}  // namespace qlmdb::internal::pg

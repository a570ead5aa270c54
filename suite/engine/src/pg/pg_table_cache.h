// A small table read whole from the server, answered locally: finds and set steps over the
// index keys that the engine computes from the records, as the server's columns hold them.
#ifndef QLMDB_PG_TABLE_CACHE_H
#define QLMDB_PG_TABLE_CACHE_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pg_connection.h"
#include "qlmdb/dictionary.h"

namespace qlmdb::internal::pg {

class TableCache {
  public:
    struct Row {
        const uint8_t* record;  // the record as `_raw` keeps it: `size` bytes, the rest zeros
        uint32_t size;
        int32_t id;  // the record's _id, which names its lock
        const std::string* indexKey;
    };

    // Reads every record of `table` in one statement. Returns nullptr when it has more than
    // `limit` records (they are not kept). Throws Error(Storage).
    static std::unique_ptr<TableCache> Load(Connection& connection, const Table& table,
                                            size_t limit);

    // The first record in `key`'s order whose index key begins with `start` and is above
    // `after` (from the first that begins with `start` when `after` is empty); nullptr
    // when none. The row is good until the next call, its record as long as the cache.
    const Row* First(const Key& key, const std::string& start, const std::string& after);

    // The record whose index key under the unique key `key` is `value`; nullptr when none.
    // A hash lookup (keys of up to 8 bytes in a flat table: one probe and the record), since
    // the finds of a report ask this millions of times. The row is good until the next
    // call, its record as long as the cache; its indexKey is not set.
    const Row* Exact(const Key& key, std::string_view value);

    // The row's whole record (table.recordLength bytes) into `out`.
    void Copy(const Row& row, uint8_t* out) const;

  private:
    struct Entry {
        std::string indexKey;
        int row;
    };
    TableCache(const Table& table, Result rows);
    size_t SlotOf(const Key& key) const;
    const std::vector<Entry>& IndexOf(const Key& key);
    const Row* Deliver(const Entry& entry);

    const Table& table_;
    Result rows_;
    std::vector<Row> byRow_;
    // One sorted index per key of the table, made on the key's first use.
    std::vector<std::unique_ptr<std::vector<Entry>>> indexes_;
    // Per unique key, made on its first exact find: index key -> record, open addressing
    // over keys packed in 64 bits (a null record marks a free slot); longer keys in a map.
    // The slot holds what a find answers, so that a find touches the slot and the record.
    struct Slot {
        uint64_t key;
        const uint8_t* record;
        uint32_t size;
        int32_t id;
    };
    struct ExactIndex {
        std::vector<Slot> slots;  // a power of two, at least twice the rows
        std::unordered_map<std::string_view, size_t> longKeys;
    };
    static uint64_t Packed(std::string_view value);
    std::vector<std::unique_ptr<ExactIndex>> exact_;
    Row found_{};
};

}  // namespace qlmdb::internal::pg

#endif

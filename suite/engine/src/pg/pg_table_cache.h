// A table read whole from the server, answered locally: finds and set steps over the index
// keys that the engine computes from the records, as the server's columns hold them. Kept
// compactly, since a practice's patients run to hundreds of thousands: a record costs its
// stored form (its zero runs counted: a generated patient about 22 bytes, an account 9) and
// 10 bytes more (its id and size beside it, and where it is), a key it is found by 24 bytes
// a record (its hash slots), a key a set walks the key's length and 4 bytes a record.
#ifndef QLMDB_PG_TABLE_CACHE_H
#define QLMDB_PG_TABLE_CACHE_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pg_connection.h"
#include "qlmdb/dictionary.h"
#include "zeroed_pages.h"

namespace qlmdb::internal::pg {

class TableCache {
  public:
    struct Row {
        const uint8_t* record;  // the record's stored form (stored_record.h), `size` bytes
        uint32_t size;
        int32_t id;                 // the record's _id, which names its lock
        std::string_view indexKey;  // set by First only
    };

    // What keeping a table costs per record beside its bytes: its place, its id, and the
    // slots of one key it is found by.
    static constexpr size_t kCostPerRecord = 10 + 24;

    // Reads every record of `table` in one statement (a binary COPY, streamed). Returns
    // nullptr when they would cost more than `budget` bytes: they are not kept, and the
    // statement stops there. Throws Error(Storage).
    static std::unique_ptr<TableCache> Load(Connection& connection, const Table& table,
                                            size_t budget);

    // The bytes the records and the indexes made so far take.
    size_t bytes() const;

    // The first record in `key`'s order whose index key begins with `start` and is above
    // `after` (from the first that begins with `start` when `after` is empty); nullptr
    // when none. The row is good until the next call, its record and index key as long as
    // the cache.
    const Row* First(const Key& key, std::string_view start, std::string_view after);

    // The record whose index key under the unique key `key` is `value`; nullptr when none.
    // A hash lookup (keys of up to 8 bytes packed in the slot: one probe and the record),
    // since the finds of a report ask this millions of times. The row is good until the
    // next call, its record as long as the cache.
    const Row* Exact(const Key& key, std::string_view value);

    // The row's whole record (table.recordLength bytes) into `out`.
    void Copy(const Row& row, uint8_t* out) const;

    // Starts loading the slot where Exact will look for `value`, once the key's index is
    // made, so that the finds of what a walk's record refers to wait for memory together
    // instead of one after another. A hint: it changes no answer.
    void Prefetch(const Key& key, std::string_view value) const;
    // The step after Prefetch, once its slot has had time to arrive: starts loading the
    // record that Exact will find for `value`. A hint too.
    void PrefetchRecord(const Key& key, std::string_view value) const;

  private:
    explicit TableCache(const Table& table)
        : table_(table), sorted_(table.keys.size()), exact_(table.keys.size()) {}
    // Keeps the record of id, whose raw bytes (its first, the rest zero) are raw, in its
    // stored form; the form's size.
    size_t Keep(int32_t id, const uint8_t* raw, size_t rawSize);
    size_t SlotOf(const Key& key) const;
    size_t Rows() const { return kept_.size(); }
    // Where a record is kept: its id (4 bytes), its stored form's size (2) and the form.
    const uint8_t* KeptAt(uint32_t at) const {
        return blocks_[at / kBlock].data() + at % kBlock;
    }
    const Row* Deliver(uint32_t at, std::string_view indexKey);
    // The first `extent` bytes of the record kept at `at` into `out`, which has room for the
    // whole record; the rest of `out` is left undefined.
    void CopyKeyBytes(uint32_t at, size_t extent, uint8_t* out) const;
    // The bytes of a record that its index key under `key` is made of: up to the end of the
    // last field of `key` or of the primary key (which follows a key that is not unique).
    size_t KeyExtent(const Key& key) const;

    // A key's index keys, all of one length, in key order with where each record is kept.
    struct SortedIndex {
        size_t width = 0;
        std::string keys;           // Rows() keys of `width` bytes, back to back
        std::vector<uint32_t> ats;  // where the record of each is kept
        std::string_view KeyAt(size_t i) const {
            return std::string_view(keys).substr(i * width, width);
        }
    };
    const SortedIndex& SortedOf(const Key& key);

    // Open addressing over the index keys (packed in 64 bits when they fit, else hashed and
    // compared with the record's own): slots of a power of two, at least twice the rows.
    // Packed, so that a find reads one slot and then the record, each in one cache line at
    // most twice.
#pragma pack(push, 1)
    struct Slot {
        uint64_t key;
        uint32_t at;  // where the record is kept, + 1; 0 marks a free slot
    };
#pragma pack(pop)
    static constexpr uint32_t kKeptHeader = 4 + 2;  // a kept record's id and size
    struct ExactIndex {
        // Zeroed: every slot free. On huge pages when large, so that a find's slot costs a
        // cache miss, not a TLB miss as well.
        ZeroedPages pages;
        size_t count = 0;  // slots, a power of two
        Slot* slots() const { return reinterpret_cast<Slot*>(pages.data()); }
    };
    const ExactIndex& ExactOf(const Key& key);
    // The first slot of `index` with the slot key `wanted` that `accept` takes (given where
    // its record is kept); nullptr when there is none.
    template <class Accept>
    static const Slot* Probe(const ExactIndex& index, uint64_t wanted, Accept accept);
    // The first slot whose key is `value`'s under `key`'s index made; nullptr when there is
    // none, or no index yet.
    const Slot* SlotFor(const Key& key, std::string_view value) const;
    uint64_t SlotKey(const Key& key, std::string_view value) const;

    // Every record, back to back in blocks (none runs over a block's end), so that the
    // records never move and growing never holds two copies of them. The blocks after the
    // first are on huge pages, as the slots are; the first, all a small table needs, takes
    // the small pages it touches.
    static constexpr uint32_t kBlock = uint32_t{2} << 20;
    const Table& table_;
    std::vector<ZeroedPages> blocks_;
    uint32_t blockUsed_ = kBlock;
    std::vector<uint32_t> kept_;  // where each record is kept: block * kBlock + offset
    std::vector<std::unique_ptr<SortedIndex>> sorted_;  // per key, made on first use
    std::vector<std::unique_ptr<ExactIndex>> exact_;    // per unique key, made on first use
    std::vector<uint8_t> scratch_ = std::vector<uint8_t>(table_.recordLength);
    Row found_{};
};

}  // namespace qlmdb::internal::pg

#endif

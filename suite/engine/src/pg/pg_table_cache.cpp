// Whole tables from the server: one binary COPY of (_id, _raw), each record kept in its
// stored form (zero runs counted, as a folder stores it) in blocks of bytes;
// hash and sorted indexes built in the engine's key order on their first use.
#include "pg_table_cache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

#include "key_codec.h"
#include "pg_copy_out.h"
#include "pg_schema.h"
#include "qlmdb/error.h"
#include "speed_counters.h"
#include "stored_record.h"

namespace qlmdb::internal::pg {
namespace {

// Spreads the bits of a packed key over the slot number (ids in a row differ in few bits).
size_t Mixed(uint64_t key) {
    // Callers keep only the low bits of the result, and the low bits of a product depend only on
    // the low bits of the key. Folding the high half back in with the shift lets every bit of the
    // key influence the slot.
    const uint64_t h = key * 0x9E3779B97F4A7C15ULL;
    return static_cast<size_t>(h ^ (h >> 29));
}

// The first byte ends up highest, so the bytes 01 02 give 0x0102. It holds at most 8 bytes: with a
// ninth, the first would be shifted out and different keys could pack alike.
uint64_t Packed(std::string_view value) {
    uint64_t packed = 0;
    for (const char c : value) {
        packed = packed << 8 | static_cast<uint8_t>(c);
    }
    return packed;
}

// FNV-1a over a key too long to pack.
uint64_t Hashed(std::string_view value) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : value) {
        h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3ULL;
    }
    return h;
}

[[noreturn]] void WrongLength(const Table& table) {
    throw Error(ErrorKind::Storage,
                "a record of " + std::string(table.name) + " on the server has the wrong length");
}

}  // namespace

std::unique_ptr<TableCache> TableCache::Load(Connection& connection, const Table& table,
                                             size_t budget) {
    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<TableCache> cache(new TableCache(table));
    size_t cost = 0;
    ForEachCopiedRow(
        // A table's own COPY, which the server reads faster than a query's.
        connection, TableName(table) + " (_id, _raw)",
        [&](std::span<const CopiedValue> values) {
            // A raw record is the record without its trailing zeros (pg_schema.h).
            if (values.size() != 2 || values[0].length != 4 || values[1].length < 0 ||
                static_cast<size_t>(values[1].length) > table.recordLength) {
                // Binary COPY marks a NULL with a negative length, so the sign is tested before
                // the cast to size_t, which would turn it into a huge number.
                WrongLength(table);
            }
            // Binary COPY sends integers high byte first: 00 00 01 02 is id 258. The bytes are
            // widened to uint32_t so that a high first byte is not shifted into the sign of an
            // int.
            const auto* id = reinterpret_cast<const uint8_t*>(values[0].data);
            // A record whose stored form is 22 bytes costs 22 + 34 = 56, so a budget of 1,048,576
            // bytes is passed at the 18,725th such record.
            cost += cache->Keep(static_cast<int32_t>(uint32_t{id[0]} << 24 |
                                                     uint32_t{id[1]} << 16 |
                                                     uint32_t{id[2]} << 8 | id[3]),
                                reinterpret_cast<const uint8_t*>(values[1].data),
                                static_cast<size_t>(values[1].length)) +
                    kCostPerRecord;
            return cost <= budget;
        });
    // The record that passed the budget has been kept by now, and the partial cache is dropped
    // here with all its blocks. A cost equal to the budget still fits, and an empty table gives a
    // cache without rows, not nullptr.
    return cost > budget ? nullptr : std::move(cache);
}

size_t TableCache::Keep(int32_t id, const uint8_t* raw, size_t rawSize) {
    // Compacted in place: the block always has room for the longest form.
    if (kBlock - blockUsed_ < kKeptHeader + CompactBound(table_.recordLength)) {
        // blockUsed_ starts at kBlock, so the first record finds no room and opens block 0 by this
        // same path.
        blocks_.emplace_back(kBlock, !blocks_.empty());
        if (blocks_.back().data() == nullptr) {
            throw std::bad_alloc();
        }
        blockUsed_ = 0;
    }
    // Block and offset in one number, which KeptAt takes apart by division and remainder: offset
    // 100 in the third block is 2 * 2,097,152 + 100 = 4,194,404.
    const auto at = static_cast<uint32_t>(blocks_.size() - 1) * kBlock + blockUsed_;
    uint8_t* const kept = blocks_.back().data() + blockUsed_;
    const auto size = static_cast<uint16_t>(
        CompactInto(raw, rawSize, table_.recordLength, kept + kKeptHeader));
    // Records follow each other without padding, so the id and size can lie at any address. They
    // are copied as bytes here and in Deliver, never read through a typed pointer.
    std::memcpy(kept, &id, sizeof id);
    std::memcpy(kept + sizeof id, &size, sizeof size);
    kept_.push_back(at);
    blockUsed_ += kKeptHeader + size;
    // The form alone: the header's 6 bytes are part of the kCostPerRecord that Load adds.
    return size;
}

size_t TableCache::bytes() const {
    // The last block's untouched pages take no memory.
    constexpr size_t kPage = 4096;
    // With 5,000 bytes used, the last block counts as two pages, 8,192 bytes; the blocks before it
    // count in full.
    size_t total = blocks_.empty() ? 0
                                   : (blocks_.size() - 1) * size_t{kBlock} +
                                         (size_t{blockUsed_} + kPage - 1) / kPage * kPage;
    total += kept_.capacity() * sizeof(uint32_t);
    for (const auto& sorted : sorted_) {
        // An index not made yet is null and counts nothing, so the total grows when a first walk
        // or find builds one.
        total += sorted ? sorted->keys.capacity() + sorted->ats.capacity() * sizeof(uint32_t) : 0;
    }
    for (const auto& exact : exact_) {
        total += exact ? exact->count * sizeof(Slot) : 0;
    }
    return total;
}

void TableCache::CopyKeyBytes(uint32_t at, size_t extent, uint8_t* out) const {
    ExpandKnownPrefix(KeptAt(at) + kKeptHeader, out, table_.recordLength, extent);
}

size_t TableCache::KeyExtent(const Key& key) const {
    size_t extent = 0;
    // The furthest end counts, whatever the order of the fields: a key field at 40 of 8 bytes and
    // a primary key at 0 of 4 give 48.
    for (const Key* k : {&key, &PrimaryKey(table_)}) {
        for (const Segment& s : k->segments) {
            extent = std::max<size_t>(extent, s.offset + s.size);
        }
    }
    return extent;
}

void TableCache::Copy(const Row& row, uint8_t* out) const {
    ExpandKnown(row.record, out, table_.recordLength);
}

// The position in table_.keys, which is also the place in sorted_ and exact_. Only a match ends
// the loop, so `key` must be one of this table's keys.
size_t TableCache::SlotOf(const Key& key) const {
    size_t k = 0;
    while (table_.keys[k].number != key.number) {
        ++k;
    }
    return k;
}

const TableCache::Row* TableCache::Deliver(uint32_t at, std::string_view indexKey) {
    const uint8_t* const kept = KeptAt(at);
    int32_t id;
    uint16_t size;
    std::memcpy(&id, kept, sizeof id);
    std::memcpy(&size, kept + sizeof id, sizeof size);
    found_ = Row{kept + kKeptHeader, size, id, indexKey};
    return &found_;
}

const TableCache::SortedIndex& TableCache::SortedOf(const Key& key) {
    std::unique_ptr<SortedIndex>& sorted = sorted_[SlotOf(key)];
    if (sorted) {
        return *sorted;
    }
    sorted = std::make_unique<SortedIndex>();
    std::vector<uint8_t> record(table_.recordLength);
    const size_t extent = KeyExtent(key);
    std::string unsorted;
    // Keys are appended in the order of kept_, so row i has its key at i * width and its record at
    // kept_[i].
    for (const uint32_t at : kept_) {
        CopyKeyBytes(at, extent, record.data());
        const std::string indexKey = IndexKeyOfRecord(table_, key, record.data());
        sorted->width = indexKey.size();  // the same for every record of the key
        unsorted += indexKey;
    }
    const size_t width = sorted->width;
    std::vector<uint32_t> order(Rows());
    std::iota(order.begin(), order.end(), 0u);
    const std::string_view all(unsorted);
    // Only row numbers are moved, not keys. string_view compares chars as unsigned bytes, so 0x80
    // sorts after 0x7F, as an encoded key needs.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return all.substr(a * width, width) < all.substr(b * width, width);
    });
    sorted->keys.reserve(unsorted.size());
    sorted->ats.reserve(order.size());
    // Keys and places are written in the same order: ats[i] must stay the record of KeyAt(i).
    for (const uint32_t row : order) {
        sorted->keys += all.substr(row * width, width);
        sorted->ats.push_back(kept_[row]);
    }
    return *sorted;
}

const TableCache::Row* TableCache::First(const Key& key, std::string_view start,
                                         std::string_view after) {
    const SortedIndex& index = SortedOf(key);
    size_t low = 0;
    size_t high = Rows();
    while (low < high) {  // the first key at or above `start`, or above `after`
        const size_t mid = (low + high) / 2;
        const std::string_view k = index.KeyAt(mid);
        // `start` is a prefix and sorts before every longer key that begins with it, so the search
        // stops at the first of them. Once `after` is given it alone steers the search, so it must
        // not sort below the keys of `start`. With keys A1, A2, B1, start A and after A1, the
        // search ends at A2.
        if (after.empty() ? k < start : k <= after) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    // The bound is tested first, which also covers an empty table. The prefix test ends a walk:
    // after A2 the search lands on B1, which does not begin with A.
    if (low == Rows() || !index.KeyAt(low).starts_with(start)) {
        return nullptr;
    }
    return Deliver(index.ats[low], index.KeyAt(low));
}

// The choice goes by the key's declared length, not the value's. Exact repeats the same test to
// know whether equal slot keys prove equal keys, so the two must change together.
uint64_t TableCache::SlotKey(const Key& key, std::string_view value) const {
    return key.length <= sizeof(uint64_t) ? Packed(value) : Hashed(value);
}

const TableCache::ExactIndex& TableCache::ExactOf(const Key& key) {
    std::unique_ptr<ExactIndex>& exact = exact_[SlotOf(key)];
    if (exact) {
        return *exact;
    }
    exact = std::make_unique<ExactIndex>();
    // 1,000 rows get 2,048 slots, and an empty table still gets 16. At least half the slots stay
    // free, which is what ends the probing here and in Probe.
    size_t size = 16;
    while (size < 2 * Rows()) {
        size *= 2;
    }
    exact->pages = ZeroedPages(size * sizeof(Slot));
    if (exact->pages.data() == nullptr) {
        // Without this the next call would take the entry for a finished index.
        exact.reset();
        throw std::bad_alloc();
    }
    exact->count = size;
    Slot* const slots = exact->slots();
    uint8_t encoded[kMaxIndexKey];
    std::vector<uint8_t> record(table_.recordLength);
    const size_t extent = KeyExtent(key);
    // In batches: a batch's slots are loaded together before its rows take them, so that
    // the rows wait for memory together instead of one after another.
    constexpr uint32_t kBatch = 32;
    uint64_t slotKeys[kBatch];
    for (uint32_t first = 0; first < Rows(); first += kBatch) {
        // The last batch may be short: 70 rows go in as 32, 32 and 6.
        const uint32_t count = std::min<uint32_t>(kBatch, static_cast<uint32_t>(Rows()) - first);
        for (uint32_t i = 0; i < count; ++i) {
            CopyKeyBytes(kept_[first + i], extent, record.data());
            const size_t n = EncodeKeyOfRecord(key, record.data(), encoded);
            slotKeys[i] = SlotKey(key, std::string_view(reinterpret_cast<const char*>(encoded), n));
            __builtin_prefetch(&slots[Mixed(slotKeys[i]) & (size - 1)], 1);
        }
        for (uint32_t i = 0; i < count; ++i) {
            size_t at = Mixed(slotKeys[i]) & (size - 1);
            // Nothing is compared: rows with equal slot keys each take a slot of their own, and
            // Probe meets the one kept earlier first. The mask wraps the last slot round to slot
            // 0.
            while (slots[at].at != 0) {
                at = (at + 1) & (size - 1);
            }
            // Place 0 is a real one, the first record of block 0, so 1 is added to tell it from a
            // free slot.
            slots[at] = Slot{slotKeys[i], kept_[first + i] + 1};
        }
    }
    return *exact;
}

void TableCache::Prefetch(const Key& key, std::string_view value) const {
    if (const ExactIndex* exact = exact_[SlotOf(key)].get()) {
        const size_t mask = exact->count - 1;
        __builtin_prefetch(&exact->slots()[Mixed(SlotKey(key, value)) & mask]);
        Bump(g_speed.cachePrefetches);
    }
}

template <class Accept>
const TableCache::Slot* TableCache::Probe(const ExactIndex& index, uint64_t wanted,
                                          Accept accept) {
    const size_t mask = index.count - 1;
    for (size_t at = Mixed(wanted) & mask;; at = (at + 1) & mask) {
        const Slot& slot = index.slots()[at];
        if (slot.at == 0) {
            return nullptr;
        }
        // A record that `accept` refuses does not end the search, since another key with the same
        // hash may sit further along.
        if (slot.key == wanted && accept(slot.at - 1)) {
            return &slot;
        }
    }
}

// It accepts the first equal slot key without looking at the record. For a hashed key that may be
// another record's slot, which is good enough for a hint but not for an answer.
const TableCache::Slot* TableCache::SlotFor(const Key& key, std::string_view value) const {
    const ExactIndex* exact = exact_[SlotOf(key)].get();
    return exact == nullptr ? nullptr
                            : Probe(*exact, SlotKey(key, value), [](uint32_t) { return true; });
}

void TableCache::PrefetchRecord(const Key& key, std::string_view value) const {
    if (const Slot* slot = SlotFor(key, value)) {
        // Its id, size and form, which a patient's fits in 32 bytes: one line or two.
        const uint8_t* const kept = KeptAt(slot->at - 1);
        __builtin_prefetch(kept);
        __builtin_prefetch(kept + 32);
    }
}

const TableCache::Row* TableCache::Exact(const Key& key, std::string_view value) {
    const ExactIndex& exact = ExactOf(key);
    const bool packed = key.length <= sizeof(uint64_t);
    const Slot* slot = Probe(exact, SlotKey(key, value), [&](uint32_t at) {
        if (packed) {
            return true;
        }
        // A hash: the record's own key says whether it is the one.
        uint8_t encoded[kMaxIndexKey];
        // scratch_ is shared by all lookups and saves an allocation for each; only its first
        // KeyExtent bytes mean anything afterwards.
        CopyKeyBytes(at, KeyExtent(key), scratch_.data());
        const size_t n = EncodeKeyOfRecord(key, scratch_.data(), encoded);
        return std::string_view(reinterpret_cast<const char*>(encoded), n) == value;
    });
    return slot == nullptr ? nullptr : Deliver(slot->at - 1, {});
}

}  // namespace qlmdb::internal::pg

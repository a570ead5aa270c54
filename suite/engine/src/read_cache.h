// What the keyed reads found in one snapshot, by key value: a record read again while nothing
// has written costs an array load or a hash probe instead of a B-tree search. Bounded in
// bytes, and empty again as soon as the snapshot changes.
#ifndef QLMDB_READ_CACHE_H
#define QLMDB_READ_CACHE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "speed_counters.h"
#include "zeroed_pages.h"

namespace qlmdb::internal {

// The layout of the cache's slots, shared by the lookups inlined here and read_cache.cpp.
namespace read_cache_slots {

// The answer of a value with no record: where no form can be.
inline constexpr uint8_t kMissingMarker = 0;
inline constexpr const uint8_t* kMissing = &kMissingMarker;

// A wide array's slot: a tag byte, then a stored form of up to ReadCache::kMaxHeldForm bytes
// held here, or at byte kWhere the pointer to a form that stays where it was read.
namespace wide_slot {
inline constexpr size_t kBytes = 32;
inline constexpr size_t kWhere = 8;
inline constexpr uint8_t kUnknown = 0;
inline constexpr uint8_t kNone = 1;
inline constexpr uint8_t kElsewhere = 2;
inline constexpr uint8_t kHeld = 3;  // + the length of the form from byte 1
}  // namespace wide_slot

inline const uint8_t* PointerAt(const uint8_t* bytes) {
    const uint8_t* pointer;
    std::memcpy(&pointer, bytes, sizeof pointer);
    return pointer;
}

inline bool HoldsForm(const uint8_t* wideSlot) {
    return wideSlot[0] >= wide_slot::kHeld;
}

// The answer of a wide slot that holds no form: nullptr unknown, kMissing no record, or where
// the form is.
inline const uint8_t* AnswerOf(const uint8_t* wideSlot) {
    switch (wideSlot[0]) {
        case wide_slot::kNone:
            return kMissing;
        case wide_slot::kElsewhere:
            return PointerAt(wideSlot + wide_slot::kWhere);
        default:
            return nullptr;
    }
}

}  // namespace read_cache_slots

class ReadCache {
  public:
    // Key values up to this many bytes are cached; longer ones are read every time.
    static constexpr size_t kMaxKeyBytes = 8;
    static constexpr size_t kKeySlots = 512;
    // Stored forms up to this many bytes, of values held by id, are kept in the cache itself.
    static constexpr size_t kMaxHeldForm = 31;

    // Holds at most `budgetBytes` of tables over all keys (0: off, it keeps nothing); a find
    // that needs more lets one key's entries go first.
    explicit ReadCache(size_t budgetBytes) : budget_(budgetBytes) {}

    enum class Known { No, Found, Expanded, Missing };

    // What was found for `value` (key.length bytes, at most kMaxKeyBytes) of key `keyNo` in
    // snapshot `snapshot`: Found sets `form` to the record's stored form (valid as long as
    // that snapshot, and until the next Remember), Expanded to the record itself (as long as
    // that snapshot, and until the next Remember or HoldExpanded), Missing means no such
    // record, No means unknown.
    Known Lookup(int16_t keyNo, const uint8_t* value, size_t length, uint64_t snapshot,
                 const uint8_t*& form) const;
    // Starts loading the place where Lookup will look for `value`, so that the finds that
    // follow wait for memory together instead of one after another; does nothing when the
    // key holds nothing of `snapshot`. A hint: it changes no answer.
    void Prefetch(int16_t keyNo, const uint8_t* value, size_t length, uint64_t snapshot) const;
    // How many values of key `keyNo` are known in `snapshot`.
    size_t Count(int16_t keyNo, uint64_t snapshot) const;
    // Whether the budget could hold `values` values at the most a value may take.
    bool CouldHold(size_t values) const { return values <= budget_ / kMostBytesPerValue; }
    // Remembers what the read found in `snapshot`: the stored form `form` of `formSize` bytes
    // (kept where it is, valid as long as that snapshot), or nullptr for no record.
    void Remember(int16_t keyNo, const uint8_t* value, size_t length, uint64_t snapshot,
                  const uint8_t* form, size_t formSize);

    // A table whose stored forms are mostly too long for a slot (two loads that can miss, and
    // a long expansion, a find) is kept expanded where the budget has room, so that a find
    // costs a copy: key `keyNo`'s entries make way for an array of `recordLength`-byte
    // records by id, up to `last` (its largest value), in `snapshot`. False, nothing changed,
    // when the forms it remembered there were mostly short; false with the key holding
    // nothing when the budget has no room or its ids are too sparse for `values` records.
    bool HoldExpanded(int16_t keyNo, const uint8_t* last, size_t length, uint64_t snapshot,
                      size_t values, size_t recordLength);
    // Copies in the record of `value` (an array's key, snapshot unchanged); false when its id
    // is past the array.
    bool RememberExpanded(int16_t keyNo, const uint8_t* value, size_t length,
                          const uint8_t* record);
    // Every record of the snapshot is in the key's array: a value with none has no record.
    void HeldAll(int16_t keyNo) { indexes_[static_cast<size_t>(keyNo)].all = true; }
    // Lets the key's entries go.
    void Forget(int16_t keyNo) { Clear(indexes_[static_cast<size_t>(keyNo)]); }

  private:
    // A hashed value at the lowest load before its table doubles (16-byte slots, at most
    // half in use after doubling); a narrow array by id is never sparser, and an array goes
    // narrow before it would pass the budget.
    static constexpr size_t kMostBytesPerValue = 64;
    static constexpr size_t kCacheLine = 64;
    // Where a key value's stored form is: nullptr unknown, kMissing no record, else the form.
    using Answer = const uint8_t*;
    struct Slot {
        uint64_t key;
        Answer answer;
    };
    // Small integer ids (key values below denseSize, in record byte order) are held in an
    // array by value, one load each; the rest in an open-addressing table grown by doubling.
    // A wide array's slot holds a short form itself, so that a find makes one load that can
    // miss instead of two (see wide_slot in the source); a narrow one holds Answers.
    struct Index {
        uint64_t snapshot = 0;
        size_t count = 0;  // values known, in both parts
        size_t denseSize = 0;
        bool wide = true;
        // An array of expanded records, recordLength bytes each, then a byte per id that says
        // whether it holds one; all once every record of the snapshot is in.
        size_t recordLength = 0;
        bool all = false;
        size_t shortForms = 0;  // forms remembered that a wide slot holds,
        size_t longForms = 0;   // and those it only points to
        ZeroedPages dense;
        unsigned bits = 0;  // 2^bits hash slots, 0 while none are allocated
        size_t hashed = 0;
        std::unique_ptr<Slot[]> slots;
    };

    // The key value as a number (its record bytes, little-endian); the ids of 4 bytes
    // without a call.
    static uint64_t Pack(const uint8_t* value, size_t length) {
        if (length == sizeof(uint32_t)) [[likely]] {
            uint32_t id;
            std::memcpy(&id, value, sizeof id);
            return id;
        }
        uint64_t key = 0;
        std::memcpy(&key, value, length);
        return key;
    }
    static size_t Home(uint64_t key, unsigned bits);
    static Answer Hashed(const Index& index, uint64_t key);
    // Sets the array's slot of `key`; true when it was unknown.
    static bool PutDense(Index& index, uint64_t key, Answer answer, size_t formSize);
    // Sets the slot of `key`; true when it was empty.
    static bool Insert(Slot* slots, unsigned bits, uint64_t key, Answer answer);
    // Holds the answer; false (nothing changed) when that would pass the budget.
    bool Hold(Index& index, uint64_t key, Answer answer, size_t formSize);
    bool GrowDense(Index& index, size_t size);
    bool GrowHashed(Index& index);
    // Makes a wide index narrow in place: the forms it held become unknown again.
    void Narrow(Index& index);
    bool Fits(size_t bytes) const { return bytes <= budget_ - bytes_; }
    // Whether the budget has room for `bytes` more; counts them when it has.
    bool Take(size_t bytes);
    static size_t BytesOf(const Index& index);
    void Clear(Index& index);
    // Clears an index to make room, and counts it when it held anything.
    void Drop(Index& index);
    // The index that takes the most of the budget.
    Index& Largest();
#ifndef NDEBUG
    // Whether a find of `value` now answers `answer`, as just remembered.
    bool Answers(int16_t keyNo, const uint8_t* value, size_t length, uint64_t snapshot,
                 Answer answer, size_t formSize) const;
#endif

    std::array<Index, kKeySlots> indexes_{};
    size_t budget_;
    size_t bytes_ = 0;  // of all indexes' arrays
};
static_assert(read_cache_slots::wide_slot::kBytes == 1 + ReadCache::kMaxHeldForm);

// The per-find paths, inline in the storage's reads.
inline size_t ReadCache::Home(uint64_t key, unsigned bits) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

inline ReadCache::Answer ReadCache::Hashed(const Index& index, uint64_t key) {
    if (index.bits == 0) {
        return nullptr;
    }
    const size_t mask = (size_t{1} << index.bits) - 1;
    for (size_t i = Home(key, index.bits);; i = (i + 1) & mask) {
        const Slot& s = index.slots[i];
        if (s.answer == nullptr || s.key == key) {
            return s.answer;
        }
    }
}

inline ReadCache::Known ReadCache::Lookup(int16_t keyNo, const uint8_t* value, size_t length,
                                          uint64_t snapshot, const uint8_t*& form) const {
    const auto slot = static_cast<size_t>(keyNo);
    if (slot >= kKeySlots || length > kMaxKeyBytes) {
        return Known::No;
    }
    const Index& index = indexes_[slot];
    if (index.snapshot != snapshot) {
        return Known::No;
    }
    const uint64_t key = Pack(value, length);
    if (index.recordLength != 0) {
        const uint8_t* records = index.dense.data();
        if (key < index.denseSize && records[index.denseSize * index.recordLength + key] != 0) {
            Bump(g_speed.cacheHits);
            form = records + key * index.recordLength;
            return Known::Expanded;
        }
        if (!index.all) {
            return Known::No;
        }
        Bump(g_speed.cacheHits);
        return Known::Missing;
    }
    Answer answer = nullptr;
    if (key >= index.denseSize) {
        answer = Hashed(index, key);
    } else if (!index.wide) {
        answer = read_cache_slots::PointerAt(index.dense.data() + key * sizeof(Answer));
    } else {
        const uint8_t* slot = index.dense.data() + key * read_cache_slots::wide_slot::kBytes;
        if (read_cache_slots::HoldsForm(slot)) {
            Bump(g_speed.cacheHits);
            form = slot + 1;
            return Known::Found;
        }
        answer = read_cache_slots::AnswerOf(slot);
    }
    if (answer == nullptr) {
        return Known::No;
    }
    Bump(g_speed.cacheHits);
    if (answer == read_cache_slots::kMissing) {
        return Known::Missing;
    }
    form = answer;
    return Known::Found;
}

inline void ReadCache::Prefetch(int16_t keyNo, const uint8_t* value, size_t length,
                                uint64_t snapshot) const {
    const auto slot = static_cast<size_t>(keyNo);
    if (slot >= kKeySlots || length > kMaxKeyBytes) {
        return;
    }
    const Index& index = indexes_[slot];
    if (index.snapshot != snapshot) {
        return;
    }
    const uint64_t key = Pack(value, length);
    if (index.recordLength != 0) {
        if (key >= index.denseSize) {
            return;
        }
        // The whole record: the copy that follows reads every line of it.
        const uint8_t* record = index.dense.data() + key * index.recordLength;
        for (size_t line = 0; line < index.recordLength; line += kCacheLine) {
            __builtin_prefetch(record + line);
        }
    } else if (key < index.denseSize) {
        const size_t width = index.wide ? read_cache_slots::wide_slot::kBytes : sizeof(Answer);
        __builtin_prefetch(index.dense.data() + key * width);
    } else if (index.bits != 0) {
        __builtin_prefetch(&index.slots[Home(key, index.bits)]);
    } else {
        return;
    }
    Bump(g_speed.cachePrefetches);
}

}  // namespace qlmdb::internal

#endif

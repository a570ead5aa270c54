// What the keyed reads found in one snapshot, by key value: a record read again while nothing
// has written costs a hash probe instead of a B-tree search. Bounded, and empty again as soon
// as the snapshot changes.
#ifndef QLMDB_READ_CACHE_H
#define QLMDB_READ_CACHE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qlmdb::internal {

class ReadCache {
  public:
    // Key values up to this many bytes are cached; longer ones are read every time.
    static constexpr size_t kMaxKeyBytes = 8;
    // The most entries held over all keys; reaching it empties the cache.
    static constexpr size_t kMaxEntries = size_t{1} << 17;
    static constexpr size_t kKeySlots = 512;

    enum class Known { No, Found, Missing };

    // What was found for `value` (key.length bytes, at most kMaxKeyBytes) of key `keyNo` in
    // snapshot `snapshot`: Found sets `record` (valid as long as that snapshot), Missing
    // means no such record, No means unknown.
    Known Lookup(int16_t keyNo, const uint8_t* value, size_t length, uint64_t snapshot,
                 const uint8_t*& record) const;
    // Remembers what the read found (`record`, or nullptr for no record) in `snapshot`.
    void Remember(int16_t keyNo, const uint8_t* value, size_t length, uint64_t snapshot,
                  const uint8_t* record);

  private:
    struct Slot {
        uint64_t key;
        const uint8_t* record;  // nullptr: empty slot; &kMissing: no such record
    };
    struct Index {
        uint64_t snapshot = 0;
        size_t count = 0;
        unsigned bits = 0;  // 2^bits slots, 0 while none are allocated
        std::unique_ptr<Slot[]> slots;
    };

    static uint64_t Pack(const uint8_t* value, size_t length);
    static size_t Home(uint64_t key, unsigned bits);
    void Reset(Index& index, unsigned bits);
    void Grow(Index& index);

    std::array<Index, kKeySlots> indexes_{};
    size_t entries_ = 0;
};

}  // namespace qlmdb::internal

#endif

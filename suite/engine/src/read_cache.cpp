// The read cache: one open-addressing table per key, grown by doubling, its entries valid for
// the snapshot they were read in.
#include "read_cache.h"

#include <cstring>

namespace qlmdb::internal {
namespace {

constexpr unsigned kFirstBits = 8;
const uint8_t kMissingMarker = 0;
const uint8_t* const kMissing = &kMissingMarker;

}  // namespace

uint64_t ReadCache::Pack(const uint8_t* value, size_t length) {
    uint64_t key = 0;
    std::memcpy(&key, value, length);
    return key;
}

size_t ReadCache::Home(uint64_t key, unsigned bits) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

ReadCache::Known ReadCache::Lookup(int16_t keyNo, const uint8_t* value, size_t length,
                                   uint64_t snapshot, const uint8_t*& record) const {
    const auto slot = static_cast<size_t>(keyNo);
    if (slot >= kKeySlots || length > kMaxKeyBytes) {
        return Known::No;
    }
    const Index& index = indexes_[slot];
    if (index.bits == 0 || index.snapshot != snapshot) {
        return Known::No;
    }
    const uint64_t key = Pack(value, length);
    const size_t mask = (size_t{1} << index.bits) - 1;
    for (size_t i = Home(key, index.bits);; i = (i + 1) & mask) {
        const Slot& s = index.slots[i];
        if (s.record == nullptr) {
            return Known::No;
        }
        if (s.key == key) {
            if (s.record == kMissing) {
                return Known::Missing;
            }
            record = s.record;
            return Known::Found;
        }
    }
}

void ReadCache::Remember(int16_t keyNo, const uint8_t* value, size_t length, uint64_t snapshot,
                         const uint8_t* record) {
    const auto slot = static_cast<size_t>(keyNo);
    if (slot >= kKeySlots || length > kMaxKeyBytes) {
        return;
    }
    Index& index = indexes_[slot];
    if (index.snapshot != snapshot || index.bits == 0) {
        Reset(index, kFirstBits);
        index.snapshot = snapshot;
    }
    if (entries_ >= kMaxEntries) {
        // Full: start over rather than choose what to drop; a walk refills what it uses.
        for (Index& other : indexes_) {
            if (other.count != 0) {
                Reset(other, kFirstBits);
            }
        }
    }
    if ((index.count + 1) * 2 > (size_t{1} << index.bits)) {
        Grow(index);
    }
    const uint64_t key = Pack(value, length);
    const size_t mask = (size_t{1} << index.bits) - 1;
    size_t i = Home(key, index.bits);
    while (index.slots[i].record != nullptr && index.slots[i].key != key) {
        i = (i + 1) & mask;
    }
    if (index.slots[i].record == nullptr) {
        ++index.count;
        ++entries_;
    }
    index.slots[i] = Slot{key, record != nullptr ? record : kMissing};
}

void ReadCache::Reset(Index& index, unsigned bits) {
    entries_ -= index.count;
    index.count = 0;
    index.bits = bits;
    index.slots = std::make_unique<Slot[]>(size_t{1} << bits);  // value-initialised: empty
}

void ReadCache::Grow(Index& index) {
    const std::unique_ptr<Slot[]> old = std::move(index.slots);
    const size_t oldSize = size_t{1} << index.bits;
    index.bits += 1;
    index.slots = std::make_unique<Slot[]>(size_t{1} << index.bits);
    const size_t mask = (size_t{1} << index.bits) - 1;
    for (size_t j = 0; j < oldSize; ++j) {
        if (old[j].record == nullptr) {
            continue;
        }
        size_t i = Home(old[j].key, index.bits);
        while (index.slots[i].record != nullptr) {
            i = (i + 1) & mask;
        }
        index.slots[i] = old[j];
    }
}

}  // namespace qlmdb::internal

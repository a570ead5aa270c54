// The read cache: per key an array by small id and an open-addressing table for the rest, both
// grown by doubling, their entries valid for the snapshot they were read in.
#include "read_cache.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace qlmdb::internal {
namespace {

constexpr unsigned kFirstBits = 8;
// The smallest array of ids (4 KiB), and how sparse one may be: at most this many slots per
// value held, so that it never takes more than the hash table would.
constexpr size_t kFirstDense = 512;
constexpr size_t kSpread = 4;
const uint8_t kMissingMarker = 0;
const uint8_t* const kMissing = &kMissingMarker;

// The array size that would hold `key` in an index of `count` values; 0 when that array
// would be too sparse.
size_t DenseSizeFor(uint64_t key, size_t count) {
    const size_t most = std::max(kFirstDense, kSpread * (count + 1));
    if (key >= most) {
        return 0;
    }
    const size_t size = std::max(kFirstDense, std::bit_ceil(static_cast<size_t>(key) + 1));
    return size <= most ? size : 0;
}

}  // namespace

uint64_t ReadCache::Pack(const uint8_t* value, size_t length) {
    uint64_t key = 0;
    std::memcpy(&key, value, length);
    return key;
}

size_t ReadCache::Home(uint64_t key, unsigned bits) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

ReadCache::Answer ReadCache::Hashed(const Index& index, uint64_t key) {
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

ReadCache::Known ReadCache::Lookup(int16_t keyNo, const uint8_t* value, size_t length,
                                   uint64_t snapshot, const uint8_t*& record) const {
    const auto slot = static_cast<size_t>(keyNo);
    if (slot >= kKeySlots || length > kMaxKeyBytes) {
        return Known::No;
    }
    const Index& index = indexes_[slot];
    if (index.snapshot != snapshot) {
        return Known::No;
    }
    const uint64_t key = Pack(value, length);
    const Answer answer = key < index.denseSize ? index.dense[key] : Hashed(index, key);
    if (answer == nullptr) {
        return Known::No;
    }
    if (answer == kMissing) {
        return Known::Missing;
    }
    record = answer;
    return Known::Found;
}

size_t ReadCache::Count(int16_t keyNo, uint64_t snapshot) const {
    const auto slot = static_cast<size_t>(keyNo);
    return slot < kKeySlots && indexes_[slot].snapshot == snapshot ? indexes_[slot].count : 0;
}

void ReadCache::Remember(int16_t keyNo, const uint8_t* value, size_t length, uint64_t snapshot,
                         const uint8_t* record) {
    const auto slot = static_cast<size_t>(keyNo);
    if (slot >= kKeySlots || length > kMaxKeyBytes) {
        return;
    }
    Index& index = indexes_[slot];
    if (index.snapshot != snapshot) {
        Clear(index);
        index.snapshot = snapshot;
    }
    const uint64_t key = Pack(value, length);
    const Answer answer = record != nullptr ? record : kMissing;
    if (Hold(index, key, answer)) {
        return;
    }
    // Full: start over rather than choose what to drop; a walk refills what it uses.
    for (Index& other : indexes_) {
        Clear(other);
    }
    index.snapshot = snapshot;
    Hold(index, key, answer);
}

bool ReadCache::Hold(Index& index, uint64_t key, Answer answer) {
    if (key >= index.denseSize) {
        if (const size_t size = DenseSizeFor(key, index.count); size != 0) {
            if (!GrowDense(index, size)) {
                return false;
            }
        }
    }
    if (key < index.denseSize) {
        Answer& held = index.dense[key];
        index.count += held == nullptr ? 1 : 0;
        held = answer;
        return true;
    }
    if ((index.hashed + 1) * 2 > (size_t{1} << index.bits) && !GrowHashed(index)) {
        return false;
    }
    if (Insert(index.slots.get(), index.bits, key, answer)) {
        ++index.hashed;
        ++index.count;
    }
    return true;
}

bool ReadCache::Insert(Slot* slots, unsigned bits, uint64_t key, Answer answer) {
    const size_t mask = (size_t{1} << bits) - 1;
    size_t i = Home(key, bits);
    while (slots[i].answer != nullptr && slots[i].key != key) {
        i = (i + 1) & mask;
    }
    const bool added = slots[i].answer == nullptr;
    slots[i] = Slot{key, answer};
    return added;
}

bool ReadCache::GrowDense(Index& index, size_t size) {
    if (!Take(size * sizeof(Answer))) {
        return false;
    }
    auto dense = std::make_unique<Answer[]>(size);  // value-initialised: unknown
    std::copy_n(index.dense.get(), index.denseSize, dense.get());
    bytes_ -= index.denseSize * sizeof(Answer);
    index.dense = std::move(dense);
    index.denseSize = size;
    if (index.hashed == 0) {
        return true;
    }
    // The hashed values the array now covers move into it; the rest are hashed again.
    const size_t slotCount = size_t{1} << index.bits;
    std::vector<Slot> rest;
    for (size_t j = 0; j < slotCount; ++j) {
        const Slot& s = index.slots[j];
        if (s.answer == nullptr) {
            continue;
        }
        if (s.key < size) {
            index.dense[s.key] = s.answer;
        } else {
            rest.push_back(s);
        }
    }
    std::fill_n(index.slots.get(), slotCount, Slot{});
    for (const Slot& s : rest) {
        Insert(index.slots.get(), index.bits, s.key, s.answer);
    }
    index.hashed = rest.size();
    return true;
}

bool ReadCache::GrowHashed(Index& index) {
    const unsigned bits = index.bits == 0 ? kFirstBits : index.bits + 1;
    if (!Take((size_t{1} << bits) * sizeof(Slot))) {
        return false;
    }
    const std::unique_ptr<Slot[]> old = std::move(index.slots);
    const size_t oldCount = index.bits == 0 ? 0 : size_t{1} << index.bits;
    index.slots = std::make_unique<Slot[]>(size_t{1} << bits);  // value-initialised: empty
    index.bits = bits;
    for (size_t j = 0; j < oldCount; ++j) {
        if (old[j].answer != nullptr) {
            Insert(index.slots.get(), bits, old[j].key, old[j].answer);
        }
    }
    bytes_ -= oldCount * sizeof(Slot);
    return true;
}

bool ReadCache::Take(size_t bytes) {
    if (bytes > budget_ - bytes_) {
        return false;
    }
    bytes_ += bytes;
    return true;
}

void ReadCache::Clear(Index& index) {
    bytes_ -= index.denseSize * sizeof(Answer);
    bytes_ -= index.bits == 0 ? 0 : (size_t{1} << index.bits) * sizeof(Slot);
    index = Index{};
}

}  // namespace qlmdb::internal

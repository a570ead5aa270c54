// The read cache: per key an array by small id and an open-addressing table for the rest, both
// grown by doubling, their entries valid for the snapshot they were read in.
#include "read_cache.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <vector>

#include "speed_counters.h"

namespace qlmdb::internal {
namespace {

using namespace read_cache_slots;

constexpr unsigned kFirstBits = 8;
// The smallest array of ids (4 KiB narrow), and how sparse one may be: at most this many slots
// per value held, so that a narrow one never takes more than the hash table would.
constexpr size_t kFirstDense = 512;
constexpr size_t kSpread = 4;
// A form whose length is not known, kept where it is.
constexpr size_t kNotHeld = ~size_t{0};

void PutPointer(uint8_t* bytes, const uint8_t* pointer) {
    std::memcpy(bytes, &pointer, sizeof pointer);
}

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

size_t ReadCache::Count(int16_t keyNo, uint64_t snapshot) const {
    const auto slot = static_cast<size_t>(keyNo);
    return slot < kKeySlots && indexes_[slot].snapshot == snapshot ? indexes_[slot].count : 0;
}

void ReadCache::Remember(int16_t keyNo, const uint8_t* value, size_t length, uint64_t snapshot,
                         const uint8_t* form, size_t formSize) {
    const auto slot = static_cast<size_t>(keyNo);
    if (budget_ == 0 || slot >= kKeySlots || length > kMaxKeyBytes) {
        return;  // off, or not a key value it holds
    }
    Index& index = indexes_[slot];
    if (index.snapshot != snapshot) {
        Clear(index);
        index.snapshot = snapshot;
    }
    if (index.recordLength != 0) {
        return;  // an array of records fills from a walk of its table alone
    }
    const uint64_t key = Pack(value, length);
    const Answer answer = form != nullptr ? form : kMissing;
    if (!Hold(index, key, answer, formSize)) {
        // Full: one key's entries go, not all. This key's own, since a walk refills what it
        // uses; when it holds nothing yet, those of the key that holds the most.
        Drop(BytesOf(index) != 0 ? index : Largest());
        index.snapshot = snapshot;
        if (!Hold(index, key, answer, formSize)) {
            return;
        }
    }
    Bump(g_speed.cacheFills);
    assert(Answers(keyNo, value, length, snapshot, answer, formSize));
}

bool ReadCache::HoldExpanded(int16_t keyNo, const uint8_t* last, size_t length,
                             uint64_t snapshot, size_t values, size_t recordLength) {
    const auto slot = static_cast<size_t>(keyNo);
    if (slot >= kKeySlots || length > kMaxKeyBytes) {
        return false;
    }
    Index& index = indexes_[slot];
    if (index.snapshot == snapshot && index.longForms <= index.shortForms) {
        return false;  // a slot holds each form: one load already
    }
    Clear(index);
    const uint64_t lastId = Pack(last, length);
    if (budget_ == 0 || lastId >= std::max(kFirstDense, kSpread * values)) {
        return false;
    }
    // Sized to the ids, not doubled: nothing is added to it.
    const size_t size = static_cast<size_t>(lastId) + 1;
    const size_t bytes = size * (recordLength + 1);  // and a byte an id: held or not
    if (!Take(bytes)) {
        return false;
    }
    ZeroedPages records(bytes);
    if (records.data() == nullptr) {
        bytes_ -= bytes;
        return false;
    }
    index.snapshot = snapshot;
    index.dense = std::move(records);
    index.denseSize = size;
    index.recordLength = recordLength;
    return true;
}

bool ReadCache::RememberExpanded(int16_t keyNo, const uint8_t* value, size_t length,
                                 const uint8_t* record) {
    Index& index = indexes_[static_cast<size_t>(keyNo)];
    assert(index.recordLength != 0);
    const uint64_t key = Pack(value, length);
    if (key >= index.denseSize) {
        return false;
    }
    uint8_t* records = index.dense.data();
    uint8_t& held = records[index.denseSize * index.recordLength + key];
    index.count += held == 0 ? 1 : 0;
    held = 1;
    std::memcpy(records + key * index.recordLength, record, index.recordLength);
    Bump(g_speed.cacheFills);
    return true;
}

#ifndef NDEBUG
bool ReadCache::Answers(int16_t keyNo, const uint8_t* value, size_t length, uint64_t snapshot,
                        Answer answer, size_t formSize) const {
    const uint8_t* found = nullptr;
    const uint64_t hits = g_speed.cacheHits.load(std::memory_order_relaxed);
    const Known known = Lookup(keyNo, value, length, snapshot, found);
    g_speed.cacheHits.store(hits, std::memory_order_relaxed);  // a check, not a find
    if (answer == kMissing) {
        return known == Known::Missing;
    }
    return known == Known::Found && std::memcmp(found, answer, formSize) == 0;
}
#endif

ReadCache::Index& ReadCache::Largest() {
    return *std::max_element(indexes_.begin(), indexes_.end(), [](const Index& a, const Index& b) {
        return BytesOf(a) < BytesOf(b);
    });
}

void ReadCache::Drop(Index& index) {
    if (BytesOf(index) != 0) {
        Bump(g_speed.cacheDrops);
    }
    Clear(index);
}

bool ReadCache::Hold(Index& index, uint64_t key, Answer answer, size_t formSize) {
    if (answer != kMissing) {
        ++(formSize <= kMaxHeldForm ? index.shortForms : index.longForms);
    }
    if (key >= index.denseSize) {
        if (const size_t size = DenseSizeFor(key, index.count); size != 0) {
            if (!GrowDense(index, size)) {
                return false;
            }
        }
    }
    if (key < index.denseSize) {
        index.count += PutDense(index, key, answer, formSize) ? 1 : 0;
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

bool ReadCache::PutDense(Index& index, uint64_t key, Answer answer, size_t formSize) {
    if (!index.wide) {
        uint8_t* slot = index.dense.data() + key * sizeof(Answer);
        const bool added = PointerAt(slot) == nullptr;
        PutPointer(slot, answer);
        return added;
    }
    uint8_t* slot = index.dense.data() + key * wide_slot::kBytes;
    const bool added = slot[0] == wide_slot::kUnknown;
    if (answer == kMissing) {
        slot[0] = wide_slot::kNone;
    } else if (formSize <= kMaxHeldForm) {
        slot[0] = static_cast<uint8_t>(wide_slot::kHeld + formSize);
        std::memcpy(slot + 1, answer, formSize);
    } else {
        slot[0] = wide_slot::kElsewhere;
        PutPointer(slot + wide_slot::kWhere, answer);
    }
    return added;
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
    if (index.wide && (index.longForms > index.shortForms || !Fits(size * wide_slot::kBytes))) {
        // Forms mostly too long to hold, or short of budget for them: this index keeps only
        // where they are, and so do all the others when that is still too much.
        Narrow(index);
        if (!Fits(size * sizeof(Answer))) {
            for (Index& other : indexes_) {
                Narrow(other);
            }
        }
    }
    const size_t width = index.wide ? wide_slot::kBytes : sizeof(Answer);
    if (!Take(size * width)) {
        return false;
    }
    ZeroedPages dense(size * width);  // every slot unknown
    if (dense.data() == nullptr) {
        bytes_ -= size * width;
        return false;
    }
    if (index.denseSize != 0) {
        std::memcpy(dense.data(), index.dense.data(), index.denseSize * width);
    }
    bytes_ -= index.denseSize * width;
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
            PutDense(index, s.key, s.answer, kNotHeld);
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

void ReadCache::Narrow(Index& index) {
    if (!index.wide || index.recordLength != 0) {
        return;
    }
    index.wide = false;
    uint8_t* dense = index.dense.data();
    // Slot i's answer goes to bytes [8i, 8i + 8): read before, and no later wide slot's.
    for (size_t i = 0; i < index.denseSize; ++i) {
        const uint8_t* slot = dense + i * wide_slot::kBytes;
        const bool held = HoldsForm(slot);
        index.count -= held ? 1 : 0;  // a form held here: a find reads it again
        PutPointer(dense + i * sizeof(Answer), held ? nullptr : AnswerOf(slot));
    }
    index.dense.ShrinkTo(index.denseSize * sizeof(Answer));
    bytes_ -= index.denseSize * (wide_slot::kBytes - sizeof(Answer));
}

bool ReadCache::Take(size_t bytes) {
    if (!Fits(bytes)) {
        return false;
    }
    bytes_ += bytes;
    assert(bytes_ <= budget_);
    return true;
}

size_t ReadCache::BytesOf(const Index& index) {
    if (index.recordLength != 0) {
        return index.denseSize * (index.recordLength + 1);
    }
    return index.denseSize * (index.wide ? wide_slot::kBytes : sizeof(Answer)) +
           (index.bits == 0 ? 0 : (size_t{1} << index.bits) * sizeof(Slot));
}

void ReadCache::Clear(Index& index) {
    assert(BytesOf(index) <= bytes_);
    bytes_ -= BytesOf(index);
    index = Index{};
}

}  // namespace qlmdb::internal

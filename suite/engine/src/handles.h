// Handle tables of the XRB calls: 32-bit handles (slot index + 1 in the low 24 bits, a
// generation in the high 8) so that a stale handle is refused rather than taken for a new one.
#ifndef QLMDB_HANDLES_H
#define QLMDB_HANDLES_H

#include <cstdint>
#include <optional>
#include <vector>

namespace qlmdb::internal {

template <class T>
class Handles {
  public:
    // Stores `value`; returns its handle, never 0.
    uint32_t Add(T value) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
            count_ = index + 1;
        }
        Slot& slot = slots_[index];
        slot.value.emplace(std::move(value));
        slot.live = (index + 1) | (static_cast<uint32_t>(slot.generation) << kIndexBits);
        return slot.live;
    }

    // The value of a live handle; nullptr for 0, stale or unknown handles. Valid until the
    // handle is removed or another is added.
    T* Find(uint32_t handle) {
        const uint32_t index = (handle & kIndexMask) - 1;
        if (index >= count_) {
            return nullptr;
        }
        Slot& slot = slots_[index];
        return slot.live == handle ? &*slot.value : nullptr;
    }

    void Remove(uint32_t handle) {
        if (Find(handle) == nullptr) {
            return;
        }
        const uint32_t index = (handle & kIndexMask) - 1;
        slots_[index].value.reset();
        slots_[index].live = 0;
        ++slots_[index].generation;
        free_.push_back(index);
    }

    // Removes every value for which `pred(handle, value)` is true.
    template <class Pred>
    void RemoveIf(Pred pred) {
        for (uint32_t i = 0; i < slots_.size(); ++i) {
            Slot& slot = slots_[i];
            if (slot.live != 0 && pred(slot.live, *slot.value)) {
                Remove(slot.live);
            }
        }
    }

    // Calls `visit(handle, value)` for every live value.
    template <class Visit>
    void ForEach(Visit visit) {
        for (uint32_t i = 0; i < slots_.size(); ++i) {
            Slot& slot = slots_[i];
            if (slot.live != 0) {
                visit(slot.live, *slot.value);
            }
        }
    }

  private:
    static constexpr uint32_t kIndexBits = 24;
    static constexpr uint32_t kIndexMask = (uint32_t{1} << kIndexBits) - 1;
    struct Slot {
        std::optional<T> value;
        uint32_t live = 0;  // the handle of the value, 0 while there is none
        uint8_t generation = 0;
    };
    std::vector<Slot> slots_;
    uint32_t count_ = 0;  // slots_.size(), without a division on every Find
    std::vector<uint32_t> free_;
};

}  // namespace qlmdb::internal

#endif

// Compares and copies of the few bytes of index keys on the per-record paths, inline: for
// keys of up to 16 bytes two overlapping word loads do it, cheaper than a library call.
#ifndef QLMDB_SHORT_BYTES_H
#define QLMDB_SHORT_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qlmdb::internal {

namespace detail {
template <class Word>
inline Word Load(const void* at) {
    Word w;
    std::memcpy(&w, at, sizeof w);
    return w;
}
}  // namespace detail

// Whether the `n` bytes at `a` and `b` are equal.
inline bool SameShortBytes(const void* a, const void* b, size_t n) {
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    if (n >= 8) {
        if (n > 16) {
            return std::memcmp(x, y, n) == 0;
        }
        using detail::Load;
        return ((Load<uint64_t>(x) ^ Load<uint64_t>(y)) |
                (Load<uint64_t>(x + n - 8) ^ Load<uint64_t>(y + n - 8))) == 0;
    }
    if (n >= 4) {
        using detail::Load;
        return ((Load<uint32_t>(x) ^ Load<uint32_t>(y)) |
                (Load<uint32_t>(x + n - 4) ^ Load<uint32_t>(y + n - 4))) == 0;
    }
    uint8_t diff = 0;
    for (size_t i = 0; i < n; ++i) {
        diff |= static_cast<uint8_t>(x[i] ^ y[i]);
    }
    return diff == 0;
}

// Copies `n` bytes from `from` to `to` (which do not overlap).
inline void CopyShortBytes(void* to, const void* from, size_t n) {
    auto* t = static_cast<uint8_t*>(to);
    const auto* f = static_cast<const uint8_t*>(from);
    if (n >= 8 && n <= 16) {
        const auto head = detail::Load<uint64_t>(f);
        const auto tail = detail::Load<uint64_t>(f + n - 8);
        std::memcpy(t, &head, 8);
        std::memcpy(t + n - 8, &tail, 8);
        return;
    }
    std::memcpy(t, f, n);
}

}  // namespace qlmdb::internal

#endif

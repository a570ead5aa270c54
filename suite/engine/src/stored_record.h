// The stored form of a record: its zero runs counted instead of written. Fixed-length records
// are mostly zero padding, so each index's copy takes a fraction of the record's length.
#ifndef QLMDB_STORED_RECORD_H
#define QLMDB_STORED_RECORD_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace qlmdb::internal {

// The form is a run of tokens, read until the record is whole. A token byte holds a count of
// zero bytes in its high 4 bits and a count of literal bytes (0 to 15) in its low 4 bits; the
// literals follow it. A zero count of 15 takes the next byte as more zeros (15 to 270). Equal
// records have equal stored forms, so copies can be compared as they are stored.
std::string Compact(const uint8_t* record, size_t length);

// The most bytes the stored form of a record of length bytes takes: a token's byte for every
// 15 bytes at worst, and one more.
constexpr size_t CompactBound(size_t length) {
    return length + length / 15 + 1;
}

// Writes the stored form of a record of `length` bytes, whose first `size` bytes are `bytes`
// and the rest zero, to `out` (CompactBound(length) bytes at least); the form's size.
size_t CompactInto(const uint8_t* bytes, size_t size, size_t length, uint8_t* out);

namespace detail {

// Copies n bytes, from one to two words of Word, as two word copies that overlap.
template <class Word>
inline void CopyTwoWords(uint8_t* to, const uint8_t* from, size_t n) {
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies the n bytes (at most 15) of a token's literals in a few copies of the size class of
// n instead of a loop of n steps. Reads and writes those n bytes alone.
inline void CopyLiterals(uint8_t* to, const uint8_t* from, size_t n) {
    if (n >= 8) {
        CopyTwoWords<uint64_t>(to, from, n);
    } else if (n >= 4) {
        CopyTwoWords<uint32_t>(to, from, n);
    } else if (n != 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Expands `stored` into `out` until `length` bytes are written. Bounded, fails on a form
// that runs past `end`, past `length`, or does not end with the record; unbounded (`end`
// unused), trusts a form that has been expanded bounded before, and stops once the first
// `upto` bytes are written (the bytes after them in `out` are then left undefined).
template <bool kBounded>
inline bool ExpandForm(const uint8_t* in, const uint8_t* end, uint8_t* out, size_t length,
                       size_t upto) {
    // The zeros at once, then each literal in its place: one wide fill costs less than a
    // store loop of unforeseeable length for every run.
    std::memset(out, 0, kBounded ? length : upto);
    size_t at = 0;
    while (at < (kBounded ? length : upto)) {
        if (kBounded && in == end) {
            return false;
        }
        const uint8_t token = *in++;
        size_t zeros = token >> 4;
        const size_t literals = token & 15u;
        if (zeros == 15) {
            if (kBounded && in == end) {
                return false;
            }
            zeros += *in++;
        }
        if (kBounded && (zeros + literals > length - at ||
                         literals > static_cast<size_t>(end - in))) {
            return false;
        }
        at += zeros;
        CopyLiterals(out + at, in, literals);
        at += literals;
        in += literals;
    }
    return !kBounded || in == end;
}

}  // namespace detail

// Expands a stored form of `size` bytes into `out` (length bytes); false when
// it is not the stored form of a record of `length` bytes (a damaged copy).
inline bool Expand(const void* stored, size_t size, uint8_t* out, size_t length) {
    const auto* in = static_cast<const uint8_t*>(stored);
    return detail::ExpandForm<true>(in, in + size, out, length, length);
}

// Expands a stored form that Expand took before in this snapshot (the read cache's).
inline void ExpandKnown(const void* stored, uint8_t* out, size_t length) {
    detail::ExpandForm<false>(static_cast<const uint8_t*>(stored), nullptr, out, length, length);
}

// The first `prefix` bytes of a known form, for a key held there: `out` has room for the
// whole record, and its bytes after the prefix are left undefined.
inline void ExpandKnownPrefix(const void* stored, uint8_t* out, size_t length, size_t prefix) {
    detail::ExpandForm<false>(static_cast<const uint8_t*>(stored), nullptr, out, length, prefix);
}

// The length of the record a stored form of `size` bytes holds; none when the form breaks
// off inside a token. For messages about damaged copies.
std::optional<size_t> ExpandedLength(const void* stored, size_t size);

}  // namespace qlmdb::internal

#endif

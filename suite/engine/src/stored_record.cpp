// Records to their stored form and the length a stored form holds (stored_record.h).
#include "stored_record.h"

#include <algorithm>
#include <bit>

namespace qlmdb::internal {
namespace {

constexpr size_t kMostLiterals = 15;
constexpr size_t kLongZeros = 15;  // a zero count that takes the next byte as more
constexpr size_t kMostZeros = kLongZeros + 255;

// Bytes are read a word at a time where a whole word is left (little-endian words, so that
// the lowest set bit names the first byte); the forms are the ones a byte loop makes.
constexpr bool kWordWise = std::endian::native == std::endian::little;

uint64_t WordAt(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// 0x80 in each byte of word that is zero, nothing elsewhere.
uint64_t ZeroBytes(uint64_t word) {
    constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
    return ~(((word & kLow7) + kLow7) | word | kLow7);
}

// The zero bytes from at, at most kMostZeros.
size_t ZerosAt(const uint8_t* record, size_t length, size_t at) {
    size_t zeros = 0;
    if constexpr (kWordWise) {
        while (zeros < kMostZeros && length - at - zeros >= 8) {
            const uint64_t word = WordAt(record + at + zeros);
            if (word != 0) {
                return std::min(kMostZeros, zeros + std::countr_zero(word) / 8);
            }
            zeros += 8;
        }
        zeros = std::min(zeros, kMostZeros);
    }
    while (at + zeros < length && record[at + zeros] == 0 && zeros < kMostZeros) {
        ++zeros;
    }
    return zeros;
}

// The literals from at: up to the first zero that is last or followed by another, at most
// kMostLiterals. A lone zero between other bytes costs a byte either way: it goes with them,
// so that fewer tokens are read back.
size_t LiteralsAt(const uint8_t* record, size_t length, size_t at) {
    if (kWordWise && length - at > 16) {
        const uint64_t low = ZeroBytes(WordAt(record + at));
        const uint64_t high = ZeroBytes(WordAt(record + at + 8));
        const uint64_t next = record[at + 16] == 0 ? 0x80 : 0;
        // A zero whose next byte is zero too: a pair's first byte.
        const uint64_t lowPairs = low & (low >> 8 | high << 56);
        const uint64_t highPairs = high & (high >> 8 | next << 56);
        const size_t first = lowPairs != 0    ? std::countr_zero(lowPairs) / 8
                             : highPairs != 0 ? 8 + std::countr_zero(highPairs) / 8
                                              : kMostLiterals;
        return std::min(first, kMostLiterals);
    }
    size_t literals = 0;
    while (at + literals < length && literals < kMostLiterals &&
           !(record[at + literals] == 0 &&
             (at + literals + 1 == length || record[at + literals + 1] == 0))) {
        ++literals;
    }
    return literals;
}

// The bytes before size up to the last that is not zero.
size_t WithoutTrailingZeros(const uint8_t* bytes, size_t size) {
    if constexpr (kWordWise) {
        while (size >= 8 && WordAt(bytes + size - 8) == 0) {
            size -= 8;
        }
    }
    while (size > 0 && bytes[size - 1] == 0) {
        --size;
    }
    return size;
}

uint8_t* PutToken(uint8_t* out, size_t zeros, const uint8_t* literals, size_t count) {
    const size_t high = zeros < kLongZeros ? zeros : kLongZeros;
    *out++ = static_cast<uint8_t>(high << 4 | count);
    if (high == kLongZeros) {
        *out++ = static_cast<uint8_t>(zeros - kLongZeros);
    }
    std::memcpy(out, literals, count);
    return out + count;
}

}  // namespace

size_t CompactInto(const uint8_t* bytes, size_t size, size_t length, uint8_t* out) {
    uint8_t* const start = out;
    // Up to the last byte that is not zero, where a token ends; then the zeros to the
    // record's end, counted without being read.
    const size_t used = WithoutTrailingZeros(bytes, size);
    size_t at = 0;
    while (at < used) {
        const size_t zeros = ZerosAt(bytes, used, at);
        at += zeros;
        const size_t literals = zeros < kMostZeros ? LiteralsAt(bytes, used, at) : 0;
        out = PutToken(out, zeros, bytes + at, literals);
        at += literals;
    }
    for (size_t zeros = length - used; zeros > 0;) {
        const size_t run = std::min(zeros, kMostZeros);
        out = PutToken(out, run, bytes, 0);
        zeros -= run;
    }
    return static_cast<size_t>(out - start);
}

std::string Compact(const uint8_t* record, size_t length) {
    std::string form(CompactBound(length), '\0');
    form.resize(CompactInto(record, length, length, reinterpret_cast<uint8_t*>(form.data())));
    // A copy at its own size: the string made at the bound keeps that capacity, and the forms
    // a session holds would take their records' whole length.
    return std::string(form);
}

std::optional<size_t> ExpandedLength(const void* stored, size_t size) {
    const auto* in = static_cast<const uint8_t*>(stored);
    const uint8_t* const end = in + size;
    size_t length = 0;
    while (in != end) {
        const uint8_t token = *in++;
        size_t zeros = token >> 4;
        const size_t literals = token & 15u;
        if (zeros == kLongZeros) {
            if (in == end) {
                return std::nullopt;
            }
            zeros += *in++;
        }
        if (literals > static_cast<size_t>(end - in)) {
            return std::nullopt;
        }
        in += literals;
        length += zeros + literals;
    }
    return length;
}

}  // namespace qlmdb::internal

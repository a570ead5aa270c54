// Records to their stored form and the length a stored form holds (stored_record.h).
#include "stored_record.h"

namespace qlmdb::internal {
namespace {

constexpr size_t kMostLiterals = 15;
constexpr size_t kLongZeros = 15;  // a zero count that takes the next byte as more
constexpr size_t kMostZeros = kLongZeros + 255;

}  // namespace

std::string Compact(const uint8_t* record, size_t length) {
    std::string out;
    out.reserve(length / 2);
    size_t at = 0;
    while (at < length) {
        size_t zeros = 0;
        while (at + zeros < length && record[at + zeros] == 0 && zeros < kMostZeros) {
            ++zeros;
        }
        at += zeros;
        // A lone zero between other bytes costs a byte either way: it goes with them, so
        // that fewer tokens are read back.
        size_t literals = 0;
        while (zeros < kMostZeros && at + literals < length && literals < kMostLiterals &&
               !(record[at + literals] == 0 &&
                 (at + literals + 1 == length || record[at + literals + 1] == 0))) {
            ++literals;
        }
        const size_t high = zeros < kLongZeros ? zeros : kLongZeros;
        out += static_cast<char>(high << 4 | literals);
        if (high == kLongZeros) {
            out += static_cast<char>(zeros - kLongZeros);
        }
        out.append(reinterpret_cast<const char*>(record + at), literals);
        at += literals;
    }
    return out;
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

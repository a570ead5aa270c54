// Key encoding: the order of encoded keys, compared bytewise, is the order of the values.
#include "key_codec.h"

#include <cstring>

namespace qlmdb::internal {
namespace {

// Turns key segments into bytes whose plain comparison gives the order of the values.
// EncodeSegment does this for one whole segment; the prefix and record encoders lay its results
// back to back, and IndexKeyOfRecord joins two such keys where duplicates are allowed.
bool IsInteger(FieldType t) {
    return t == FieldType::Int8 || t == FieldType::Int16 || t == FieldType::Int32 ||
           t == FieldType::Date;
}

// One whole segment from `in` (record layout) to `out` (encoded).
void EncodeSegment(const Segment& s, const uint8_t* in, uint8_t* out) {
    if (IsInteger(s.type)) {
        for (size_t i = 0; i < s.size; ++i) {
            out[i] = in[s.size - 1 - i];  // little-endian to big-endian
        }
        // For 16 bits, -1 becomes 7F FF and 1 becomes 80 01, so -1 sorts first.
        out[0] ^= 0x80;  // negatives before positives
    } else if (s.type == FieldType::Text) {
        size_t n = 0;
        while (n < s.size && in[n] != 0) {
            ++n;
        }
        std::memcpy(out, in, n);
        // Bytes after the first zero are dropped, so equal texts with different leftovers encode
        // alike.
        std::memset(out + n, 0, s.size - n);
    } else {
        std::memcpy(out, in, s.size);
    }
}

}  // namespace

size_t EncodeKeyPrefix(const Key& key, const uint8_t* value, size_t bytes, uint8_t* out,
                       bool& exact) {
    exact = true;
    size_t done = 0;
    for (const Segment& s : key.segments) {
        if (bytes <= done) {
            break;
        }
        const size_t left = bytes - done;
        if (left >= s.size) {
            EncodeSegment(s, value + done, out + done);
            done += s.size;
            continue;
        }
        if (s.type == FieldType::Text) {
            // EncodeSegment reads and writes the whole segment, so the part is first copied into a
            // zeroed buffer. `out` needs room for the full segment although only `left` bytes of
            // it count.
            uint8_t whole[kMaxIndexKey] = {};
            std::memcpy(whole, value + done, left);
            EncodeSegment(s, whole, out + done);
            return done + left;
        }
        if (!IsInteger(s.type)) {
            std::memcpy(out + done, value + done, left);
            return done + left;
        }
        // With a 2-byte integer followed by a text, 1 byte encodes nothing and clears exact, while
        // 5 bytes encode the integer and 3 bytes of text.
        exact = false;
        break;
    }
    return done;
}

size_t EncodeKeyOfRecord(const Key& key, const uint8_t* record, uint8_t* out) {
    size_t done = 0;
    for (const Segment& s : key.segments) {
        EncodeSegment(s, record + s.offset, out + done);
        done += s.size;
    }
    return done;
}

void KeyValueOfRecord(const Key& key, const uint8_t* record, uint8_t* out) {
    size_t done = 0;
    for (const Segment& s : key.segments) {
        std::memcpy(out + done, record + s.offset, s.size);
        done += s.size;
    }
}

std::string IndexKeyOfRecord(const Table& table, const Key& key, const uint8_t* record) {
    uint8_t buffer[kMaxIndexKey];
    size_t n = EncodeKeyOfRecord(key, record, buffer);
    if (!key.unique) {
        // The primary key goes directly behind the key, so both together must fit in kMaxIndexKey.
        n += EncodeKeyOfRecord(PrimaryKey(table), record, buffer + n);
    }
    return std::string(reinterpret_cast<const char*>(buffer), n);
}

}  // namespace qlmdb::internal

// Key values between the callers' record layout and the stored, order-preserving form:
// integers big-endian with the sign bit flipped, texts zero-padded after their first zero.
#ifndef QLMDB_KEY_CODEC_H
#define QLMDB_KEY_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "qlmdb/dictionary.h"

namespace qlmdb::internal {

// The longest encoded index key: a key value plus, for a key with duplicates, the primary
// key that tells the duplicates apart.
inline constexpr size_t kMaxIndexKey = 128;

// Encodes the `bytes` leading bytes of a key value laid out as the key's segments back to
// back. Only whole segments and leading parts of text segments are encoded; the encoded
// length is returned. `exact` is false when `bytes` ends inside an integer segment, whose
// leading bytes in record layout say nothing about its encoded form: the caller then filters
// by comparing record-layout key bytes (see KeyValueOfRecord).
size_t EncodeKeyPrefix(const Key& key, const uint8_t* value, size_t bytes, uint8_t* out,
                       bool& exact);

// Encodes the whole key value (key.length bytes); returns key.length.
inline size_t EncodeKeyValue(const Key& key, const uint8_t* value, uint8_t* out) {
    bool exact = true;
    return EncodeKeyPrefix(key, value, key.length, out, exact);
}

// Encodes the key of a record (segments read at their record offsets); returns key.length.
size_t EncodeKeyOfRecord(const Key& key, const uint8_t* record, uint8_t* out);

// Copies the record's key value in record layout (segments back to back) to `out`.
void KeyValueOfRecord(const Key& key, const uint8_t* record, uint8_t* out);

// The index key of a record under `key`: the encoded key, followed for a key with duplicates
// by the encoded primary key.
std::string IndexKeyOfRecord(const Table& table, const Key& key, const uint8_t* record);

}  // namespace qlmdb::internal

#endif

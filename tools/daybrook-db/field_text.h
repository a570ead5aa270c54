// The CSV text of one record field: dates as YYYY-MM-DD, `amount` in units with at most two
// decimals, one-character fields as the character, numbers range-checked, texts in UTF-8 on
// the CSV side and Windows-1252 in the record. Shared by import, export, lock and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qlmdb/dictionary.h"

namespace dbtool {

// Stores the value that text gives into the field's bytes of record (a whole record of the
// field's table). An empty text stores 0 or an empty text. Returns nothing on success, or a
// one-line reason (the record's bytes of the field are then unspecified): a bad number,
// date or amount, a value out of the field's range, a text too long for the field, or a
// character outside Windows-1252.
std::optional<std::string> FieldFromText(const qlmdb::Field& field, std::string_view text,
                                         std::span<std::byte> record);

// The CSV text of the field's value in record. Throws std::runtime_error for a date that
// names no real day, which YYYY-MM-DD cannot carry.
std::string FieldToText(const qlmdb::Field& field, std::span<const std::byte> record);

// Reads and writes the integer of an integer, date or one-character field (little-endian,
// sign-extended for the signed types).
std::int64_t ReadFieldInt(const qlmdb::Field& field, std::span<const std::byte> record);
void WriteFieldInt(const qlmdb::Field& field, std::int64_t value, std::span<std::byte> record);

// The text of a text field: its bytes up to the first zero (at most maxChars).
std::string_view ReadFieldText(const qlmdb::Field& field, std::span<const std::byte> record);
// Stores Windows-1252 bytes into a text field, zero-padded; false when they do not fit.
bool WriteFieldText(const qlmdb::Field& field, std::string_view bytes, std::span<std::byte> record);

}  // namespace dbtool

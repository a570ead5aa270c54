// Field values to and from CSV text. Dates go through the utility library's calendar.
#include "field_text.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "message_text.h"
#include "qlm32.h"
#include "qlmdb/cp1252.h"

namespace dbtool {
using qlmdb::Cp1252Result;
using qlmdb::Cp1252ToUtf8;
using qlmdb::Utf8ToCp1252;

namespace {

using qlmdb::Field;
using qlmdb::FieldType;

// The field that holds money; its CSV form has a decimal point.
constexpr std::string_view kAmountField = "amount";

// Both ends are inclusive.
struct Range {
    std::int64_t low, high;
};

// For an amount these limits are in hundredths, like the stored number. Types without a case of
// their own get the four-byte range.
Range RangeOf(FieldType type) {
    switch (type) {
        case FieldType::Int8:
            return {-128, 127};
        case FieldType::UInt8:
            return {0, 255};
        case FieldType::Int16:
            return {-32768, 32767};
        default:
            return {INT32_MIN, INT32_MAX};
    }
}

bool AllDigits(std::string_view text) {
    // Empty text is not a number, which is why a lone "-" is refused by the callers.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A whole number: an optional '-', then digits. Out-of-range values of int64 count as bad.
std::optional<std::int64_t> ParseWhole(std::string_view text) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (!AllDigits(digits)) {
        return std::nullopt;
    }
    // Eighteen digits always fit an int64, so from_chars below cannot overflow. Longer text gets
    // an extreme value, which StoreNumber then reports as out of range, not as malformed. Leading
    // zeros count as digits here.
    if (digits.size() > 18) {  // beyond every field's range; keep the sign for the message
        return text.starts_with('-') ? INT64_MIN : INT64_MAX;
    }
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// An amount in hundredths: '-'? digits ('.' one or two digits)?
std::optional<std::int64_t> ParseAmount(std::string_view text) {
    const bool negative = text.starts_with('-');
    const std::string_view body = negative ? text.substr(1) : text;
    const std::size_t point = body.find('.');
    const std::string_view whole = body.substr(0, point);
    const std::string_view cents = point == std::string_view::npos ? "" : body.substr(point + 1);
    // Digits are needed on both sides of a point: ".5", "12." and "12.345" are all refused.
    if (!AllDigits(whole) || (point != std::string_view::npos &&
                              (cents.empty() || cents.size() > 2 || !AllDigits(cents)))) {
        return std::nullopt;
    }
    // With at most 16 digits, the product with 100 plus the cents stays below 10^18 and so within
    // an int64.
    if (whole.size() > 16) {
        return negative ? INT64_MIN : INT64_MAX;
    }
    std::int64_t value = *ParseWhole(whole) * 100;
    if (!cents.empty()) {
        // A single decimal means tenths: "12.5" gives 1200 + 50 = 1250, while "12.05" gives 1205.
        value += (cents[0] - '0') * 10 + (cents.size() == 2 ? cents[1] - '0' : 0);
    }
    // The sign is applied last, to whole part and cents together. "-0.05" thus gives -5; a sign
    // read with the whole part would be lost in -0.
    return negative ? -value : value;
}

std::optional<std::string> StoreDate(const Field& field, std::string_view text,
                                     std::span<std::byte> record) {
    // No date is stored as 0, which FieldToText turns back into empty text.
    if (text.empty()) {
        WriteFieldInt(field, 0, record);
        return std::nullopt;
    }
    // The length is tested first, so the fixed positions that follow exist.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !AllDigits(text.substr(0, 4)) ||
        !AllDigits(text.substr(5, 2)) || !AllDigits(text.substr(8, 2))) {
        return "not a date of the form YYYY-MM-DD: " + QuotedValue(text);
    }
    // The digits are checked above, so ParseWhole has a value here, and four digits at most (9999)
    // fit an int16.
    const auto part = [&](std::size_t at, std::size_t length) {
        return static_cast<std::int16_t>(*ParseWhole(text.substr(at, length)));
    };
    const DateNum date = QLM_DateIn(part(0, 4), part(5, 2), part(8, 2));
    if (date == 0) {
        return "no such day: " + QuotedValue(text);
    }
    WriteFieldInt(field, date, record);
    return std::nullopt;
}

std::optional<std::string> StoreNumber(const Field& field, std::string_view text,
                                       std::span<std::byte> record) {
    const bool amount = field.name == kAmountField;
    std::optional<std::int64_t> value = std::int64_t{0};
    // Empty text keeps the value 0, so a blank number and a typed 0 are stored alike.
    if (!text.empty()) {
        value = amount ? ParseAmount(text) : ParseWhole(text);
    }
    if (!value) {
        return (amount ? "not an amount with at most two decimals: " : "not a whole number: ") +
               QuotedValue(text);
    }
    const Range range = RangeOf(field.type);
    if (*value < range.low || *value > range.high) {
        char reason[96];
        if (amount) {
            // The remainder of a negative number is negative in C++, so it is negated for
            // printing: -2147483648 shows as -21474836.48.
            std::snprintf(
                reason, sizeof reason, "amount out of range (%lld.%02lld to %lld.%02lld)",
                static_cast<long long>(range.low / 100), static_cast<long long>(-(range.low % 100)),
                static_cast<long long>(range.high / 100), static_cast<long long>(range.high % 100));
        } else {
            std::snprintf(reason, sizeof reason, "number out of range (%lld to %lld)",
                          static_cast<long long>(range.low), static_cast<long long>(range.high));
        }
        return std::string(reason);
    }
    WriteFieldInt(field, *value, record);
    return std::nullopt;
}

std::optional<std::string> StoreText(const Field& field, std::string_view text,
                                     std::span<std::byte> record) {
    // Converted before any length test, because the limits count CP1252 bytes, one for each
    // character. An "é" is two bytes in UTF-8 but one here, so it fits a Char field.
    Cp1252Result converted = Utf8ToCp1252(text);
    if (converted.failure) {
        return converted.failure->Describe();
    }
    if (field.type == FieldType::Char) {
        if (converted.bytes.size() > 1) {
            return "more than one character: " + QuotedValue(text);
        }
        // An empty value is stored as a zero byte, which FieldToText gives back as empty text.
        WriteFieldInt(field,
                      converted.bytes.empty() ? 0 : static_cast<unsigned char>(converted.bytes[0]),
                      record);
        return std::nullopt;
    }
    if (!WriteFieldText(field, converted.bytes, record)) {
        return "text too long for its field (" + std::to_string(converted.bytes.size()) +
               " characters, at most " + std::to_string(field.maxChars) + ")";
    }
    return std::nullopt;
}

}  // namespace

std::int64_t ReadFieldInt(const Field& field, std::span<const std::byte> record) {
    const std::byte* at = record.data() + field.offset;
    switch (field.type) {
        case FieldType::Int8:
            return static_cast<std::int8_t>(at[0]);
        case FieldType::UInt8:
        case FieldType::Char:
            return static_cast<std::uint8_t>(at[0]);
        case FieldType::Int16:
            // The low byte comes first. FE FF makes 0xFFFE, and the cast to a signed type turns
            // that into -2.
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0]) |
                                             static_cast<std::uint16_t>(at[1]) << 8);
        default: {
            std::uint32_t value = 0;
            // Starts at the highest byte, so that each step shifts it further up; the bytes 2C 01
            // 00 00 give 300. Dates are read this way too.
            for (int i = 3; i >= 0; --i) {
                value = value << 8 | static_cast<std::uint8_t>(at[i]);
            }
            return static_cast<std::int32_t>(value);
        }
    }
}

// Writes the low field.size bytes, lowest first, as ReadFieldInt expects: -2 in two bytes is FE
// FF. Higher bits are dropped without a word, so the range must be checked before the call, as
// StoreNumber does.
void WriteFieldInt(const Field& field, std::int64_t value, std::span<std::byte> record) {
    auto bits = static_cast<std::uint64_t>(value);
    for (std::uint16_t i = 0; i < field.size; ++i, bits >>= 8) {
        record[field.offset + i] = static_cast<std::byte>(bits & 0xFF);
    }
}

// The result is a view into record, good only while those bytes live and stay unchanged. Text that
// fills the field needs no zero after it, because the limit stops the loop.
std::string_view ReadFieldText(const Field& field, std::span<const std::byte> record) {
    const char* at = reinterpret_cast<const char*>(record.data() + field.offset);
    const std::size_t limit = field.maxChars != 0 ? field.maxChars : field.size;
    std::size_t length = 0;
    while (length < limit && at[length] != '\0') {
        ++length;
    }
    return {at, length};
}

bool WriteFieldText(const Field& field, std::string_view bytes, std::span<std::byte> record) {
    // Refused before anything is written, so the record keeps its old text.
    if (bytes.size() > field.maxChars) {
        return false;
    }
    std::byte* at = record.data() + field.offset;
    // Clears the whole field first, so that "Li" written over "Miller" leaves no "ller" behind.
    // Keys are cut from these raw bytes, so equal texts need equal padding.
    std::memset(at, 0, field.size);
    std::memcpy(at, bytes.data(), bytes.size());
    return true;
}

// Returns nothing on success, else the reason without the field's name, which ParseKeyValue puts
// in front. The record is changed only on success.
std::optional<std::string> FieldFromText(const Field& field, std::string_view text,
                                         std::span<std::byte> record) {
    switch (field.type) {
        case FieldType::Date:
            return StoreDate(field, text, record);
        case FieldType::Char:
        case FieldType::Text:
            return StoreText(field, text, record);
        default:
            return StoreNumber(field, text, record);
    }
}

std::string FieldToText(const Field& field, std::span<const std::byte> record) {
    switch (field.type) {
        case FieldType::Text:
            return Cp1252ToUtf8(ReadFieldText(field, record));
        case FieldType::Char: {
            const auto byte = static_cast<char>(ReadFieldInt(field, record));
            return byte == '\0' ? std::string() : Cp1252ToUtf8(std::string_view(&byte, 1));
        }
        case FieldType::Date: {
            const auto date = static_cast<DateNum>(ReadFieldInt(field, record));
            if (date == 0) {
                return {};
            }
            std::int16_t year = 0, month = 0, day = 0;
            QLM_DateOut(date, &year, &month, &day);
            // Turning the parts back into a number must give the stored one. A value that fails
            // this is reported, not exported as some other day.
            if (QLM_DateIn(year, month, day) != date) {
                throw std::runtime_error("field " + std::string(field.name) + " holds " +
                                         std::to_string(date) + ", which is no real day");
            }
            char text[32];
            // The zero padding yields the ten characters that StoreDate demands, such as
            // 2024-03-05.
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
            return text;
        }
        default: {
            const std::int64_t value = ReadFieldInt(field, record);
            if (field.name != kAmountField) {
                return std::to_string(value);
            }
            // Negated as unsigned, since the lowest value of a signed type has no positive
            // counterpart. The sign is printed apart, because -5 / 100 is 0 and would lose it: -5
            // becomes "-0.05".
            const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                                      : static_cast<std::uint64_t>(value);
            char text[32];
            std::snprintf(text, sizeof text, "%s%llu.%02llu", value < 0 ? "-" : "",
                          static_cast<unsigned long long>(magnitude / 100),
                          static_cast<unsigned long long>(magnitude % 100));
            return text;
        }
    }
}

}  // namespace dbtool

// Windows-1252 <-> UTF-8 for the tools and the server's text columns: a fixed table for 0x80..0x9F,
// identity elsewhere.
#include "qlmdb/cp1252.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace qlmdb {
namespace {

// Characters of bytes 0x80..0x9F; the unassigned five map to the C1 control of the same
// number.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The inverse of kHighTable: U+20AC is found at index 0 and gives 0x80. Code points 0x80..0x9F are
// not taken as identity but must be in the table, so U+0081 gives 0x81 while U+0080 has no byte.
std::optional<unsigned char> ByteFor(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<unsigned char>(c);
    }
    for (std::size_t i = 0; i < kHighTable.size(); ++i) {
        if (kHighTable[i] == c) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

// Three bytes are enough, since the callers' values come from a byte or a char16_t table. U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// Returns the bytes used, or 0 for an invalid sequence, when `c` may hold a partial value. `pos`
// must lie inside `text`, as the first byte is read unchecked.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& c) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // `min` is the smallest code point that needs this many bytes; the check at the end uses
        // it to refuse longer spellings.
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        // A continuation byte in lead position (0x80..0xBF) or a lead from 0xF8 up.
        return 0;
    }
    if (pos + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below its minimum of 0x80, so a zero cannot slip in as two bytes.
    // Surrogates and values past U+10FFFF, such as F4 90 80 80, are refused as well.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    return length;
}

std::string Cp1252Failure::Describe() const {
    char text[96];
    switch (kind) {
        case Kind::InvalidUtf8:
            // The offset counts from 0, the message from 1: a bad first byte is "byte 1".
            std::snprintf(text, sizeof text, "invalid UTF-8 at byte %zu", offset + 1);
            break;
        case Kind::NotInCodePage:
            std::snprintf(text, sizeof text, "character U+%04X is not in Windows-1252",
                          static_cast<unsigned>(codePoint));
            break;
        case Kind::ZeroCharacter:
            std::snprintf(text, sizeof text, "a zero character cannot be stored");
            break;
    }
    return text;
}

// Stops at the first character that cannot be converted; `bytes` then holds only the part before
// it, so `failure` has to be looked at first.
Cp1252Result Utf8ToCp1252(std::string_view utf8) {
    Cp1252Result result;
    // Each character takes at least one byte of input and gives exactly one of output, so this is
    // always enough.
    result.bytes.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(utf8, pos, c);
        if (length == 0) {
            result.failure = Cp1252Failure{Cp1252Failure::Kind::InvalidUtf8, pos, 0};
            return result;
        }
        // ByteFor would accept zero as plain ASCII, so it has to be caught before that call.
        if (c == 0) {
            result.failure = Cp1252Failure{Cp1252Failure::Kind::ZeroCharacter, pos, 0};
            return result;
        }
        const auto byte = ByteFor(c);
        if (!byte) {
            result.failure = Cp1252Failure{Cp1252Failure::Kind::NotInCodePage, pos, c};
            return result;
        }
        result.bytes += static_cast<char>(*byte);
        pos += length;
    }
    return result;
}

// Cannot fail, as each of the 256 byte values has a character. Utf8ToCp1252 turns the result back
// into the same bytes unless they include a zero.
std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Only a starting size: a byte from 0x80 up grows to two or three.
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kHighTable[byte - 0x80] : byte);
    }
    return out;
}

}  // namespace qlmdb

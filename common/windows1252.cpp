// Windows-1252 decoding: a fixed table for 0x80..0x9F, identity elsewhere.
#include "common/windows1252.h"

#include <array>
#include <cstddef>

namespace {

// Converts text between Windows-1252 bytes and UTF-8, with this one table serving both directions:
// Windows1252Character indexes it by byte, ByteOf searches it for a character. Towards UTF-8, each
// byte is encoded on its own. The way back decodes one character at a time and gives up the whole
// text at the first that has no byte.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Decodes the UTF-8 character at text[pos] into c; its length, or 0 when malformed.
std::size_t DecodeCharacter(std::string_view text, std::size_t pos, char32_t& c) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms, and 0xF5
    // upwards would pass 0x10FFFF, so none of them can lead.
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC2 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    if (length == 0 || pos + length > text.size()) {
        return 0;
    }
    c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Indexed by length: the smallest character that needs that many bytes. E0 80 80 decodes to 0,
    // below 0x800, and is refused as overlong.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    return c < kSmallest[length] || surrogate || c > 0x10FFFF ? 0 : length;
}

// The byte of a character of the code page, or nothing.
std::optional<char> ByteOf(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    // U+0081 is found at index 1, but U+0080 is nowhere in the table and so has no byte.
    for (std::size_t i = 0; i < kHighTable.size(); ++i) {
        if (kHighTable[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return std::nullopt;
}

}  // namespace

char32_t Windows1252Character(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighTable[byte - 0x80] : char32_t{byte};
}

void AppendWindows1252AsUtf8(std::string_view bytes, std::string& out) {
    for (const char b : bytes) {
        const char32_t c = Windows1252Character(static_cast<unsigned char>(b));
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes are enough, as the table's largest value is 0x2122; byte 0x80 becomes
            // 0x20AC and leaves as E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

std::optional<std::string> Utf8AsWindows1252(std::string_view utf8) {
    std::string bytes;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeCharacter(utf8, pos, c);
        // A length of 0 has to end the loop here, since pos would not advance.
        const std::optional<char> byte = length != 0 && c != 0 ? ByteOf(c) : std::nullopt;
        if (!byte) {
            return std::nullopt;
        }
        bytes += *byte;
        pos += length;
    }
    return bytes;
}

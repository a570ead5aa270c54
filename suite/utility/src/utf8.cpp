// Reading UTF-8 sequences.
#include "utf8.h"

#include <cstdint>

namespace corvane::detail {

// Takes the sequence's length and its smallest allowed code point from the lead byte, then folds
// in the continuation bytes. `at` must lie inside text, since the lead is read unchecked.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    std::size_t length = 0;
    uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    // Keeps the lead's payload: for length 3 the mask is 0x0F, so 0xE2 gives 2.
    uint32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    // E0 80 80 gets this far but decodes to 0, below 0x800: overlong.
    return point >= least && point <= 0x10FFFF && !surrogate ? length : 0;
}

}  // namespace corvane::detail

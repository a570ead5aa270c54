// Escaping outside text for the console's messages.
#include "corvane/printable.h"

#include <cstdio>
#include <cstring>

#include "qlm32.h"
#include "utf8.h"

namespace corvane {
namespace {

// Turns text into a form that can be printed without control characters taking effect.
// EscapeControls walks it one UTF-8 character at a time: well-formed printable characters are
// copied, while controls and broken bytes go through AppendEscaped byte by byte. QLM_PrintableText
// offers the same to C callers, with a buffer that may be too small.
void AppendEscaped(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        default:
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
    }
}

// A C0 control or DEL (one byte), or a C1 control (U+0080..U+009F: C2 80 to C2 9F).
bool IsControl(std::string_view text, std::size_t pos, std::size_t length) {
    // The caller passes a length already validated, so for length 2 the byte at pos + 1 exists.
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (length == 1) {
        return lead < 0x20 || lead == 0x7F;
    }
    return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[pos + 1]) < 0xA0;
}

}  // namespace

std::string EscapeControls(std::string_view text, bool keepLineFeeds) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        const std::size_t length = lead < 0x80 ? 1 : detail::Utf8Length(text, pos);
        if (keepLineFeeds && lead == '\n') {
            out += '\n';
            ++pos;
        } else if (length == 0 || IsControl(text, pos, length)) {
            // A length of 0 means no valid character starts here. Just one byte is escaped and
            // passed over, so the next byte gets its own chance to start a character. A C1 control
            // such as C2 85 is escaped whole, as \xC2\x85.
            for (std::size_t i = 0; i < (length == 0 ? 1 : length); ++i) {
                AppendEscaped(out, static_cast<unsigned char>(text[pos + i]));
            }
            pos += length == 0 ? 1 : length;
        } else {
            out.append(text.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

}  // namespace corvane

// Returns the full escaped length, not the length copied, so a result of size or more means the
// text was cut. For "a", tab, "bc" and size 4, out gets the three characters a\t and the result is
// 5. With size 0 out is not touched.
extern "C" int32_t QLM_PrintableText(const char* text, char* out, int32_t size) {
    const std::string shown = corvane::EscapeControls(text != nullptr ? text : "");
    if (size > 0) {
        const std::size_t n = shown.size() < static_cast<std::size_t>(size) - 1
                                  ? shown.size()
                                  : static_cast<std::size_t>(size) - 1;
        std::memcpy(out, shown.data(), n);
        out[n] = '\0';
    }
    return static_cast<int32_t>(shown.size());
}

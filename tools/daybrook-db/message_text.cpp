// Escaping and cutting outside text for the tool's messages.
#include "message_text.h"

#include <cstdio>

#include "qlmdb/cp1252.h"

namespace dbtool {
namespace {

// Turns outside text into something a message can print by decoding it as UTF-8 one character at a
// time. EscapeControls copies ordinary characters and passes the bytes of the others to
// AppendEscaped. ShownValue first cuts the value with PrefixLength, then escapes the part it
// keeps, and QuotedValue puts quotes around that.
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

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Length of the first count characters of text (malformed bytes count as one each).
std::size_t PrefixLength(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
        char32_t c = 0;
        const std::size_t length = qlmdb::DecodeUtf8(text, pos, c);
        // A decoded length of 0 marks a malformed byte; stepping over one byte keeps the loop
        // moving.
        pos += length == 0 ? 1 : length;
    }
    return pos;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c = 0;
        const std::size_t length = qlmdb::DecodeUtf8(text, pos, c);
        if (length == 0 || IsControl(c)) {
            // A control character is escaped byte by byte: U+0085 is C2 85 in UTF-8 and comes out
            // as \xC2\x85.
            for (std::size_t i = 0; i < (length == 0 ? 1 : length); ++i) {
                AppendEscaped(out, static_cast<unsigned char>(text[pos + i]));
            }
            pos += length == 0 ? 1 : length;
            continue;
        }
        out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

std::string ShownValue(std::string_view value) {
    // The limit counts characters before escaping, so 32 tabs are shown as 64 characters.
    const std::size_t shown = PrefixLength(value, kShownValueChars);
    std::string out = EscapeControls(value.substr(0, shown));
    if (shown < value.size()) {
        out += "...";
    }
    return out;
}

std::string QuotedValue(std::string_view value) {
    std::string out = "\"";
    out += ShownValue(value);
    out += '"';
    return out;
}

}  // namespace dbtool

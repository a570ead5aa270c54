// Escaping and cutting outside text for the tool's messages.
#include "message_text.h"

#include "qlmdb/cp1252.h"

namespace dbtool {
namespace {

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

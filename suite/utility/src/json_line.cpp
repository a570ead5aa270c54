// Writing and reading the audit trail's one-line JSON objects.
#include "json_line.h"

#include <cstdint>
#include <cstdio>

#include "utf8.h"

namespace corvane::detail {
namespace {

// Turns strings into JSON string literals and parses one-line objects back into name and value
// pairs. Writing goes byte by byte, with escapes for control characters and for bytes that form no
// UTF-8 sequence. Reading moves a Reader once from left to right over the line, and ParseFlatJson
// gives either the whole object or nothing. The grammar is narrow: values are strings or integers,
// and blanks between tokens are refused.
void AppendEscape(std::string& out, unsigned code) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    out += escape;
}

// Four hex digits reach at most U+FFFF, so three bytes are enough. For example, U+00E9 takes the
// two-byte branch and becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// A cursor over text it does not own, so the viewed line must outlive it. String and Integer may
// have moved the cursor when they fail.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool Eat(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool AtEnd() const { return at_ == text_.size(); }

    std::optional<std::string> String() {
        if (!Eat('"')) {
            return std::nullopt;
        }
        std::string value;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                return value;
            }
            // The cast matters where char is signed: bytes from 0x80 up would be negative there,
            // and all non-ASCII text would be refused as control characters.
            if (static_cast<uint8_t>(c) < 0x20) {
                return std::nullopt;
            }
            if (c != '\\') {
                value += c;
                continue;
            }
            if (at_ >= text_.size()) {
                return std::nullopt;
            }
            const char kind = text_[at_++];
            switch (kind) {
                case '"':
                    value += '"';
                    break;
                case '\\':
                    value += '\\';
                    break;
                case '/':
                    value += '/';
                    break;
                case 'b':
                    value += '\b';
                    break;
                case 'f':
                    value += '\f';
                    break;
                case 'n':
                    value += '\n';
                    break;
                case 'r':
                    value += '\r';
                    break;
                case 't':
                    value += '\t';
                    break;
                case 'u': {
                    // The trail writes \u only below U+0100; others read as their code point.
                    if (at_ + 4 > text_.size()) {
                        return std::nullopt;
                    }
                    unsigned point = 0;
                    if (std::sscanf(std::string(text_.substr(at_, 4)).c_str(), "%4x", &point) !=
                        1) {
                        return std::nullopt;
                    }
                    at_ += 4;
                    AppendUtf8(value, point);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        // The text ended before the closing quote, as in a line that was cut short.
        return std::nullopt;
    }

    // Returns the digits as text, sign included, so no value can overflow here; "-12" stays "-12"
    // and a lone "-" is refused.
    std::optional<std::string> Integer() {
        const std::size_t from = at_;
        Eat('-');
        const std::size_t digits = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            ++at_;
        }
        if (at_ == digits) {
            return std::nullopt;
        }
        return std::string(text_.substr(from, at_ - from));
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

void AppendJsonString(std::string& out, std::string_view value) {
    out += '"';
    for (std::size_t i = 0; i < value.size();) {
        const auto c = static_cast<uint8_t>(value[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            AppendEscape(out, c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = Utf8Length(value, i); length > 0) {
            out.append(value.substr(i, length));
            i += length;
        } else {
            AppendEscape(out, c);
            ++i;
        }
    }
    out += '"';
}

std::optional<std::vector<std::pair<std::string, std::string>>> ParseFlatJson(
    std::string_view line) {
    Reader reader(line);
    std::vector<std::pair<std::string, std::string>> members;
    if (!reader.Eat('{')) {
        return std::nullopt;
    }
    if (!reader.Eat('}')) {
        do {
            std::optional<std::string> name = reader.String();
            if (!name || !reader.Eat(':')) {
                return std::nullopt;
            }
            // A value that does not open with a quote leaves the cursor in place for Integer.
            // Nested objects, arrays, true, false and null fit neither and fail the line.
            std::optional<std::string> value = reader.String();
            if (!value) {
                value = reader.Integer();
            }
            if (!value) {
                return std::nullopt;
            }
            // Order and duplicate names are kept, since SeqOf and CheckChain expect seq and prev
            // by position.
            members.emplace_back(std::move(*name), std::move(*value));
        } while (reader.Eat(','));
        if (!reader.Eat('}')) {
            return std::nullopt;
        }
    }
    // Anything after the closing brace, even a blank, makes the line invalid.
    if (!reader.AtEnd()) {
        return std::nullopt;
    }
    return members;
}

}  // namespace corvane::detail

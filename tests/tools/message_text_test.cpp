// Outside text in the tool's messages: control characters escaped, well-formed UTF-8 kept,
// values cut to a few characters.
#include <gtest/gtest.h>

#include <string>

#include "message_text.h"

namespace dbtool {
namespace {

using namespace std::string_literals;

TEST(MessageText, ControlCharactersAndMalformedBytesAreEscaped) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text, 12.50", "plain text, 12.50"},
        {"M\xC3\xBCller \xE2\x82\xAC", "M\xC3\xBCller \xE2\x82\xAC"},
        {"a\0b"s, "a\\x00b"},
        {"\x1B[2J\x1B]0;x\x07", "\\x1B[2J\\x1B]0;x\\x07"},
        {"tab\there\r\nnext", "tab\\there\\r\\nnext"},
        {"del\x7F", "del\\x7F"},
        {"c1 \xC2\x85 \xC2\x9B", "c1 \\xC2\\x85 \\xC2\\x9B"},
        {"latin1 \xFC and \xC3", "latin1 \\xFC and \\xC3"},
        {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeControls(c.text), c.shown) << c.shown;
    }
}

TEST(MessageText, ShownValuesAreCutAfterTheirFirstCharacters) {
    const std::string limit(kShownValueChars, 'x');
    EXPECT_EQ(ShownValue(limit), limit);
    EXPECT_EQ(ShownValue(limit + "y"), limit + "...");
    // Characters, not bytes: a cut never splits a UTF-8 sequence.
    std::string umlauts;
    for (std::size_t i = 0; i < kShownValueChars + 5; ++i) {
        umlauts += "\xC3\xBC";
    }
    EXPECT_EQ(ShownValue(umlauts), umlauts.substr(0, 2 * kShownValueChars) + "...");
    EXPECT_EQ(QuotedValue("\x1B" + limit), "\"\\x1B" + limit.substr(1) + "...\"");
    EXPECT_EQ(QuotedValue(""), "\"\"");
}

}  // namespace
}  // namespace dbtool

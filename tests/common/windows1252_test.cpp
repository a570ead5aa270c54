// Tests of the code page's texts: UTF-8 into Windows-1252 bytes and back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/windows1252.h"

namespace {

TEST(Utf8AsWindows1252, ConvertsWhatTheCodePageHasAndRefusesTheRest) {
    struct Case {
        std::string utf8;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"DR1", "DR1"},
        {"", ""},
        {"NU\xc3\x91", "NU\xd1"},  // Ñ
        {"\xe2\x82\xac"
         "UR",
         "\x80UR"},                                    // €
        {"\xc5\xb8\xc2\xa0\xc3\xbf", "\x9f\xa0\xff"},  // Ÿ, no-break space, ÿ
        {"\xc2\x81", "\x81"},                          // an unassigned byte's stand-in
        {"\xe4\xb8\xad", std::nullopt},                // 中: not in the code page
        {"\xc2\x80", std::nullopt},                    // U+0080: the euro sign has 0x80
        {"\xd1", std::nullopt},                        // a Windows-1252 byte is no UTF-8
        {"\xc0\xaf", std::nullopt},                    // overlong
        {"\xed\xa0\x80", std::nullopt},                // a surrogate
        {"\xe2\x82", std::nullopt},                    // cut short
        {std::string("a\0b", 3), std::nullopt},        // a zero
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8AsWindows1252(c.utf8), c.bytes) << c.utf8;
    }
}

TEST(Utf8AsWindows1252, GivesBackEveryByteItsUtf8FormCameFrom) {
    for (int byte = 1; byte < 256; ++byte) {
        std::string utf8;
        AppendWindows1252AsUtf8(std::string(1, static_cast<char>(byte)), utf8);
        EXPECT_EQ(Utf8AsWindows1252(utf8), std::string(1, static_cast<char>(byte))) << byte;
    }
}

}  // namespace

// Money, display name and tooth texts of the utility library.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "qlm32.h"

namespace {

// Checks the texts the library writes into buffers its callers supply. Money and Name wrap the
// calls: they fill a buffer with 'x', make the call, and check that the result is terminated or
// stays within the size given. The tests can then compare plain strings, and the tooth texts run
// from a table in the same way.
std::string Money(int32_t amount) {
    char text[20];
    std::memset(text, 'x', sizeof text);
    EXPECT_NE(QLM_FormatMoney(text, amount), 0);
    EXPECT_NE(std::memchr(text, '\0', sizeof text), nullptr);
    return text;
}

TEST(MoneyText, TwoDecimalsCommaThousandsLeadingMinus) {
    EXPECT_EQ(Money(0), "0.00");
    // The amount counts hundredths, so 5 needs both the zero before the point and the one after
    // it.
    EXPECT_EQ(Money(5), "0.05");
    EXPECT_EQ(Money(-5), "-0.05");
    EXPECT_EQ(Money(99), "0.99");
    EXPECT_EQ(Money(100), "1.00");
    EXPECT_EQ(Money(99999), "999.99");
    EXPECT_EQ(Money(100000), "1,000.00");
    EXPECT_EQ(Money(123456), "1,234.56");
    EXPECT_EQ(Money(-123456), "-1,234.56");
    EXPECT_EQ(Money(100000000), "1,000,000.00");
    EXPECT_EQ(Money(INT32_MAX), "21,474,836.47");
    // This value has no positive counterpart in 32 bits, so the sign cannot be removed by plain
    // negation in that type. With its 14 characters and the terminator it still fits the 20 bytes.
    EXPECT_EQ(Money(INT32_MIN), "-21,474,836.48");
}

// The size must stay below 128, because the byte just after it is read to see whether the call
// wrote too far.
std::string Name(const char* last, const char* first, const char* middle, uint16_t size,
                 int16_t* result = nullptr) {
    char text[128];
    std::memset(text, 'x', sizeof text);
    const int16_t r = QLM_PackName(text, last, first, middle, size);
    if (result != nullptr) {
        *result = r;
    }
    EXPECT_EQ(text[size], 'x') << "wrote past the size";
    // strnlen stops at the size, so a missing terminator shows up as a wrong text and not as a
    // read past the end.
    return std::string(text, strnlen(text, size));
}

TEST(DisplayName, LastCommaFirstInitialWithoutBlanks) {
    EXPECT_EQ(Name("Smith", "John", "Q", 100), "Smith, John Q");
    EXPECT_EQ(Name("Smith     ", "John    ", "Q ", 100), "Smith, John Q");
    EXPECT_EQ(Name("Smith", "John", "", 100), "Smith, John");
    // The comma belongs to the first name: without one, the initial follows the last name after a
    // blank. Of a longer middle name only the first letter is used.
    EXPECT_EQ(Name("Smith", "", "Q", 100), "Smith Q");
    EXPECT_EQ(Name("", "John", "Q", 100), "John Q");
    EXPECT_EQ(Name("", "", "Q", 100), "Q");
    EXPECT_EQ(Name("Smith", nullptr, nullptr, 100), "Smith");
    EXPECT_EQ(Name("Smith", "John", "QR", 100), "Smith, John Q");
}

TEST(DisplayName, EmptyFieldsStillGiveATerminatedText) {
    int16_t result = 0;
    EXPECT_EQ(Name("", "", "", 37, &result), "");
    EXPECT_NE(result, 0);
    EXPECT_EQ(Name("   ", " ", " ", 37), "");
    char untouched = 'x';
    // A size of 0 allows no write at all, not even the terminator, and is reported as 0.
    EXPECT_EQ(QLM_PackName(&untouched, "Smith", "John", "Q", 0), 0);
    EXPECT_EQ(untouched, 'x');
}

TEST(DisplayName, IsCutToTheSizeTerminatorIncluded) {
    const char* last = "Abcdefghijklmnopqrst";  // 20, the longest last name
    const char* first = "Abcdefghijklmno";      // 15
    EXPECT_EQ(Name(last, first, "Z", 100), std::string(last) + ", " + first + " Z");
    // The full text has 20 + 2 + 15 + 2 = 39 characters. A size of 37 keeps 36, which loses the
    // initial and the last letter of the first name.
    EXPECT_EQ(Name(last, first, "Z", 37), (std::string(last) + ", " + first).substr(0, 36));
    const std::string cut = Name(last, first, "Z", 30);
    EXPECT_EQ(cut, (std::string(last) + ", " + first).substr(0, 29));
    EXPECT_EQ(Name(last, first, "Z", 1), "");
    EXPECT_EQ(Name(last, first, "Z", 21), last);
    // 21 characters fit, so the cut falls between the comma and its blank; the text is not tidied
    // after cutting.
    EXPECT_EQ(Name(last, first, "Z", 22), std::string(last) + ",");
}

TEST(ToothText, FollowsTheCodeSchemes) {
    struct Case {
        uint8_t code1, code2, scheme, info2, code3;
        const char* text;
    };
    // Scheme 1 reads code1: 1 to 32 as numbers, 33 to 52 as the letters A to T, so 52 is the
    // twentieth letter. Schemes 2 to 4 read code2. A code or scheme out of range gives an empty
    // text, and the rows with 77 and 99 show that the last two numbers change nothing.
    const Case cases[] = {
        {1, 0, 1, 0, 0, "1"},   {9, 0, 1, 0, 0, "9"},    {10, 0, 1, 0, 0, "10"},
        {32, 0, 1, 0, 0, "32"}, {33, 0, 1, 0, 0, "A"},   {52, 0, 1, 0, 0, "T"},
        {53, 0, 1, 0, 0, ""},   {0, 0, 1, 0, 0, ""},     {0, 1, 2, 0, 0, "UR"},
        {0, 2, 2, 0, 0, "UL"},  {0, 3, 2, 0, 0, "LL"},   {0, 4, 2, 0, 0, "LR"},
        {0, 5, 2, 0, 0, ""},    {0, 1, 3, 0, 0, "U"},    {0, 2, 3, 0, 0, "L"},
        {0, 3, 3, 0, 0, ""},    {0, 1, 4, 0, 0, "S1"},   {0, 6, 4, 0, 0, "S6"},
        {0, 7, 4, 0, 0, ""},    {8, 2, 0, 0, 0, ""},     {8, 2, 5, 0, 0, ""},
        {8, 2, 1, 77, 99, "8"}, {8, 2, 2, 77, 99, "UL"}, {255, 255, 255, 255, 255, ""},
    };
    for (const Case& c : cases) {
        // Four bytes hold the longest text here, two characters, with its terminator.
        char text[4];
        std::memset(text, 'x', sizeof text);
        QLM_ToothText(nullptr, c.code1, c.code2, c.scheme, c.info2, c.code3, text);
        EXPECT_STREQ(text, c.text) << int{c.code1} << "/" << int{c.code2} << "/" << int{c.scheme};
    }
}

}  // namespace

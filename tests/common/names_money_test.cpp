// The program's name and money texts: forwarders to the utility library, whose own tests
// cover the texts' rules. Here: every argument reaches the library in its place, and the
// library's text and result come back unchanged.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "common/names_money.h"

namespace {

struct NameCase {
    const char* last;
    const char* first;
    const char* middle;
    uint16_t size;
};

TEST(PersonNameToText, GivesTheLibrarysTextAndResultForEachFieldAndSize) {
    const NameCase cases[] = {
        {"Miller  ", "Anne ", "B", 100},                       // the three fields in their places
        {"Miller", "", "B", 100},                              // no first name
        {"", "Anne", "", 100},                                 // no last name
        {"Abcdefghijklmnopqrst", "Abcdefghijklmno", "C", 30},  // cut to the size
        {"Miller", "Anne", "B", 1},
        {"Miller", "Anne", "B", 0},  // nothing written
    };
    for (const NameCase& c : cases) {
        char expected[120];
        char text[120];
        std::memset(expected, 'x', sizeof expected);
        std::memset(text, 'x', sizeof text);
        const int16_t libraryResult = QLM_PackName(expected, c.last, c.first, c.middle, c.size);
        EXPECT_EQ(PersonNameToText(text, c.last, c.first, c.middle, c.size), libraryResult)
            << c.last << "/" << c.first << "/" << c.size;
        EXPECT_EQ(std::memcmp(text, expected, sizeof text), 0)
            << c.last << "/" << c.first << "/" << c.size;
    }
    char text[100];
    PersonNameToText(text, "Last", "First", "M", sizeof text);
    EXPECT_STREQ(text, "Last, First M");  // not the fields in another order
}

TEST(MoneyToText, GivesTheLibrarysTextAndResultForEveryAmount) {
    for (const int32_t amount : {0, 1, -1, 250075, -250075, INT32_MAX, INT32_MIN}) {
        char expected[20];
        char text[20];
        std::memset(expected, 'x', sizeof expected);
        std::memset(text, 'x', sizeof text);
        const int16_t libraryResult = QLM_FormatMoney(expected, amount);
        EXPECT_EQ(MoneyToText(text, amount), libraryResult) << amount;
        EXPECT_EQ(std::memcmp(text, expected, sizeof text), 0) << amount;
    }
}

}  // namespace

// The program's name and money texts over the utility library.
#include <gtest/gtest.h>

#include <cstring>

#include "common/names_money.h"

namespace {

TEST(PersonNameToText, BuildsTheDisplayNameWithinTheSize) {
    char text[100];
    PersonNameToText(text, "Miller              ", "Anne           ", "B", 100);
    EXPECT_STREQ(text, "Miller, Anne B");
    char list[40];
    std::memset(list, 'x', sizeof list);
    PersonNameToText(list, "Abcdefghijklmnopqrst", "Abcdefghijklmno", "C", 30);
    EXPECT_EQ(std::strlen(list), 29u);
    EXPECT_EQ(list[30], 'x');
}

TEST(MoneyToText, WritesNegativeAmountsWithTheSameCall) {
    char text[20];
    MoneyToText(text, -250075);
    EXPECT_STREQ(text, "-2,500.75");
    MoneyToText(text, 250075);
    EXPECT_STREQ(text, "2,500.75");
}

}  // namespace

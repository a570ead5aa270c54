// The fast row formatter against printf over many rows and numbers, and the spreadsheet
// safety of texts from the database.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>

#include "report/row_format.h"

namespace {

// Gives 0 to maxLength bytes, so empty texts occur too. A text may begin with a blank, but =, +, -
// and @ are not in the alphabet at all, so no formula can follow that blank and the apostrophe
// rule stays out of the comparison with printf.
std::string RandomText(std::mt19937& random, int maxLength) {
    // Printable bytes, none that the formatter changes: no tab or line break, and not a
    // formula's first character (those have their own tests).
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ,./()'#&*\xe9\xfc";
    std::uniform_int_distribution<int> length(0, maxLength);
    // The distribution includes both its ends, hence the size less one.
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string text(static_cast<size_t>(length(random)), ' ');
    for (char& c : text) {
        c = alphabet[pick(random)];
    }
    return text;
}

// A quarter of the numbers come from the special list, a quarter from a small range around the
// one, two and three digit widths, and half from the full range. INT_MIN matters because its
// positive counterpart does not fit in an int32_t.
int32_t RandomInt(std::mt19937& random) {
    static const int32_t special[] = {0, 1, -1, 9, 10, -9, 99, 100, INT_MAX, INT_MIN};
    std::uniform_int_distribution<int> kind(0, 3);
    switch (kind(random)) {
        case 0:
            // The index range 0 to 9 covers the ten entries of special and has to change with that
            // list.
            return special[std::uniform_int_distribution<size_t>(0, 9)(random)];
        case 1:
            return std::uniform_int_distribution<int32_t>(-20, 300)(random);
        default:
            return std::uniform_int_distribution<int32_t>(INT_MIN, INT_MAX)(random);
    }
}

// The reference that FormatRow must match. Each precision is a column's limit in bytes, and %2d
// pads to two places without cutting: 5 gives " 5" and 123 stays whole. The texts are copied to
// std::string because %s may need a terminator. The basic part is at most 414 bytes of fields and
// 10 tabs, so snprintf's result is the length really written to the buffer.
std::string PrintfRow(const RowTexts& t) {
    char buffer[2048];
    int n = std::snprintf(buffer, sizeof buffer,
                          "%.10s\t%.10s\t%2d\t%.99s\t%.99s\t%.51s\t%.99s\t%.3s\t%.9s\t%.19s\t%.4s",
                          std::string(t.procDate).c_str(), std::string(t.entryDate).c_str(),
                          t.billingType, std::string(t.guarantor).c_str(),
                          std::string(t.patient).c_str(), std::string(t.procedureCode).c_str(),
                          std::string(t.description).c_str(), std::string(t.tooth).c_str(),
                          std::string(t.surface).c_str(), std::string(t.amount).c_str(),
                          std::string(t.provider).c_str());
    std::string row(buffer, static_cast<size_t>(n));
    if (t.includeInsurance) {
        // A plan with ID 0 leaves out its whole pair, tabs included, so a secondary plan without a
        // primary one moves up into the primary's place.
        if (t.primaryPlanId != 0) {
            n = std::snprintf(buffer, sizeof buffer, "\t%.49s\t%i",
                              std::string(t.primaryPlanName).c_str(), t.primaryPlanId);
            row.append(buffer, static_cast<size_t>(n));
        }
        if (t.secondaryPlanId != 0) {
            n = std::snprintf(buffer, sizeof buffer, "\t%.49s\t%i",
                              std::string(t.secondaryPlanName).c_str(), t.secondaryPlanId);
            row.append(buffer, static_cast<size_t>(n));
        }
    }
    return row + "\r\n";
}

// The low five bits of i switch the two database flags, the insurance and the two zero plan IDs,
// so 32 rows in a row cover every combination. The seed is fixed, which lets a failing row number
// be found again.
TEST(RowFormat, MatchesPrintfOverManyRows) {
    std::mt19937 random(20240611);
    for (int i = 0; i < 4000; ++i) {
        // Texts up to twice the column limits, so the cuts are exercised too.
        const std::string texts[] = {
            RandomText(random, 12),  RandomText(random, 12),  RandomText(random, 200),
            RandomText(random, 200), RandomText(random, 100), RandomText(random, 200),
            RandomText(random, 5),   RandomText(random, 20),  RandomText(random, 25),
            RandomText(random, 6),   RandomText(random, 100), RandomText(random, 100)};
        RowTexts t;
        t.procDate = texts[0];
        t.entryDate = texts[1];
        t.billingType = RandomInt(random);
        t.guarantor = texts[2];
        t.patient = texts[3];
        t.procedureCode = texts[4];
        // The flag must make no difference here, since RandomText holds nothing that the formatter
        // changes; PrintfRow does not look at it.
        t.procedureCodeFromDatabase = (i & 1) != 0;
        t.description = texts[5];
        t.descriptionFromDatabase = (i & 2) != 0;
        t.tooth = texts[6];
        t.surface = texts[7];
        t.amount = texts[8];
        t.provider = texts[9];
        t.includeInsurance = (i & 4) != 0;
        t.primaryPlanId = (i & 8) != 0 ? 0 : RandomInt(random);
        t.primaryPlanName = texts[10];
        t.secondaryPlanId = (i & 16) != 0 ? 0 : RandomInt(random);
        t.secondaryPlanName = texts[11];
        RowBuffer row;
        const int length = FormatRow(t, row);
        ASSERT_EQ(row.view(), PrintfRow(t)) << "row " << i;
        ASSERT_EQ(length, row.length);
        ASSERT_LE(length, kRowCapacity);
    }
}

// FormatInt and FormatInt2 return the place just after the last character, where the test puts the
// terminator. For 7 the expected text is "7| 7", and for 100 it is "100|100". INT_MIN takes 11
// characters and a terminator, which fits the 16 bytes.
TEST(RowFormat, IntegersMatchPrintf) {
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const int32_t value = RandomInt(random);
        char expected[32];
        char plain[16];
        char padded[16];
        std::snprintf(expected, sizeof expected, "%d|%2d", value, value);
        *FormatInt(plain, value) = '\0';
        *FormatInt2(padded, value) = '\0';
        ASSERT_EQ(std::string(plain) + "|" + padded, expected);
    }
}

// A row with one database text in a chosen column and empty program texts elsewhere.
std::string RowWithText(int column, std::string_view text, bool fromDatabase = true) {
    // Columns count from 1 as in the written row. The flag reaches only columns 6 and 7, the two
    // whose text may also be the program's own; the other columns carry no flag.
    RowTexts t;
    t.billingType = 1;
    switch (column) {
        case 4:
            t.guarantor = text;
            break;
        case 5:
            t.patient = text;
            break;
        case 6:
            t.procedureCode = text;
            t.procedureCodeFromDatabase = fromDatabase;
            break;
        case 7:
            t.description = text;
            t.descriptionFromDatabase = fromDatabase;
            break;
        case 9:
            t.surface = text;
            break;
        case 11:
            t.provider = text;
            break;
        // A plan ID other than 0 is needed, or the pair with the text would be left out of the
        // row.
        case 12:
            t.includeInsurance = true;
            t.primaryPlanId = 5;
            t.primaryPlanName = text;
            break;
        // The primary pair is filled as well, because it takes columns 12 and 13 and so brings the
        // secondary name to 14. The negative ID shows that only 0 means no plan.
        case 14:
            t.includeInsurance = true;
            t.primaryPlanId = 5;
            t.primaryPlanName = "Primary";
            t.secondaryPlanId = -3;
            t.secondaryPlanName = text;
            break;
    }
    RowBuffer row;
    FormatRow(t, row);
    return std::string(row.view());
}

// Skips column - 1 tabs and reads up to the next tab or the row's carriage return. The row must
// have that many columns: for a missing tab, npos + 1 is 0 and the search would begin again at the
// start.
std::string Field(const std::string& row, int column) {
    size_t start = 0;
    for (int i = 1; i < column; ++i) {
        start = row.find('\t', start) + 1;
    }
    const size_t end = row.find_first_of("\t\r", start);
    return row.substr(start, end - start);
}

// The first line feed and the first carriage return must be the two that end the row. Provider,
// column 11, is cut to four bytes, so "a\tb\r" is what remains and becomes "a b ".
TEST(RowFormat, DatabaseTextsNeverSplitAFieldOrARow) {
    for (int column : {4, 5, 6, 7, 9, 11, 12, 14}) {
        const std::string row = RowWithText(column, "a\tb\rc\nd");
        SCOPED_TRACE(column);
        EXPECT_EQ(row.find('\n'), row.size() - 1);
        EXPECT_EQ(row.find('\r'), row.size() - 2);
        EXPECT_EQ(Field(row, column), column == 11 ? "a b " : "a b c d");
    }
}

TEST(RowFormat, BlanksTakeThePlaceOfTabsAndLineBreaksAnywhereInALongText) {
    struct Case {
        std::string_view text;
        std::string_view written;
    };
    // The breaks stand at offsets 7, 8, 13, 16 and 21, in the middle of a text and at its end. The
    // control bytes are close neighbours of tab, line feed and carriage return and must stay, as
    // must bytes above 0x7F. The literals are split after \xe9 because the letter e would
    // otherwise be read as part of the escape.
    const Case cases[] = {
        {"Composite restoration\tper unit", "Composite restoration per unit"},
        {"abcdefg\nhijklmno\r", "abcdefg hijklmno "},
        {"abcdefgh\tijklmnopq", "abcdefgh ijklmnopq"},
        {"\x01\x0b\x0c\x0e other control bytes stay", "\x01\x0b\x0c\x0e other control bytes stay"},
        {"Ren\xe9" "e \xfc\xe9\xe9\xe9\xe9\xe9\xe9\t", "Ren\xe9" "e \xfc\xe9\xe9\xe9\xe9\xe9\xe9 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(Field(RowWithText(7, c.text), 7), c.written);
    }
}

TEST(RowFormat, FormulaLikeDatabaseTextsGetAnApostrophe) {
    struct Case {
        std::string_view text;
        std::string_view written;
    };
    // The first character that counts is looked for behind blanks and control bytes, but the
    // apostrophe goes in front of them all: " =1" becomes "' =1". Tabs and line breaks still turn
    // into blanks, so "\r\n +2" ends with three of them after the apostrophe. The text with a zero
    // byte needs its length given, as a string_view made from the bare literal would be empty.
    const Case cases[] = {{"=SUM(A1)", "'=SUM(A1)"},
                          {"+1", "'+1"},
                          {"-2", "'-2"},
                          {"@x", "'@x"},
                          {" =1", "' =1"},
                          {"\t=1+1", "' =1+1"},
                          {"\r\n +2", "'   +2"},
                          // Whatever a spreadsheet may drop on import is looked past too.
                          {"\xA0=1", "'\xA0=1"},
                          {"\v=1", "'\v=1"},
                          {"\f-1", "'\f-1"},
                          {std::string_view("\0=1", 3), std::string_view("'\0=1", 4)},
                          {"\x1B\x7F\xAD@x", "'\x1B\x7F\xAD@x"},
                          {"\x81\x8D\x8F\x90\x9D=", "'\x81\x8D\x8F\x90\x9D="},
                          {"\xA9=1", "\xA9=1"},
                          {"  ", "  "},
                          {"a=1", "a=1"},
                          {"", ""}};
    // Column 11 is left out because its four bytes would cut several of these texts; it is checked
    // on its own below.
    for (int column : {4, 5, 6, 7, 9, 12, 14}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " in column " + std::to_string(column));
            EXPECT_EQ(Field(RowWithText(column, c.text), column), c.written);
        }
    }
    // The cut comes first; the apostrophe is added to the cut text.
    EXPECT_EQ(Field(RowWithText(11, "=ABCDE"), 11), "'=ABC");
    // The cut leaves the nine bytes "-12345678" and the apostrophe makes ten, so a written field
    // can be one byte longer than its column's limit.
    EXPECT_EQ(Field(RowWithText(9, "-1234567890"), 9), "'-12345678");
}

// The flag decides, not the text: a leading dash stays bare in a program text, while the same
// start from the database gets its apostrophe.
TEST(RowFormat, ProgramTextsAreWrittenAsTheyAre) {
    EXPECT_EQ(Field(RowWithText(7, "----- Balance Forward ------", false), 7),
              "----- Balance Forward ------");
    EXPECT_EQ(Field(RowWithText(6, "-", false), 6), "-");
    EXPECT_EQ(Field(RowWithText(7, "-x", true), 7), "'-x");
}

// With primary ID 0 the name "Ignored" is not written, and the secondary pair follows directly
// after the empty provider, in columns 12 and 13.
TEST(RowFormat, InsurancePairsFollowTheirIds) {
    RowTexts t;
    t.includeInsurance = true;
    t.primaryPlanId = 0;
    t.primaryPlanName = "Ignored";
    t.secondaryPlanId = 77;
    t.secondaryPlanName = "Second";
    RowBuffer row;
    FormatRow(t, row);
    EXPECT_EQ(row.view(), "\t\t 0\t\t\t\t\t\t\t\t\tSecond\t77\r\n");
    t.includeInsurance = false;
    // The same buffer is filled again, so this also shows that FormatRow starts over instead of
    // appending. Without the insurance switch, the plan ID 77 still set in t writes nothing.
    FormatRow(t, row);
    EXPECT_EQ(row.view(), "\t\t 0\t\t\t\t\t\t\t\t\r\n");
}

}  // namespace

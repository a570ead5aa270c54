// Field values from and to CSV text: Windows-1252 conversion, numbers and their ranges,
// amounts, dates, one-character and text fields, and the refusals with their reasons.
#include "field_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "qlmdb/cp1252.h"
#include "qlmdb/dictionary.h"

namespace dbtool {
using qlmdb::Cp1252Failure;
using qlmdb::Cp1252Result;
using qlmdb::Cp1252ToUtf8;
using qlmdb::Utf8ToCp1252;

namespace {

// Both lookups are dereferenced unchecked, so name must be a field that ProcLog has; a misspelt
// name in a case table breaks the test run itself rather than failing one expectation.
const qlmdb::Field& LogField(std::string_view name) {
    return *qlmdb::FindField(*qlmdb::TableByName("ProcLog"), name);
}

TEST(Cp1252, ConvertsTheWholeCodePageBothWays) {
    // Starts at 1 because Utf8ToCp1252 refuses a zero character, which the next test checks. The
    // counter is an int so that it can reach 256 and end the loop; an unsigned char would wrap to
    // 0 after 255.
    std::string every;
    for (int byte = 1; byte < 256; ++byte) {
        every += static_cast<char>(byte);
    }
    const std::string utf8 = Cp1252ToUtf8(every);
    const Cp1252Result back = Utf8ToCp1252(utf8);
    ASSERT_FALSE(back.failure);
    EXPECT_EQ(back.bytes, every);
    // The round trip above would also pass if both directions shared the same wrong mapping, so
    // three characters are pinned to their known bytes.
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC \xC5\xA0 \xC3\xB1").bytes, "\x80 \x8A \xF1");  // € Š ñ
}

TEST(Cp1252, RefusesWhatDoesNotFit) {
    struct Case {
        // Held as a std::string so that a case can contain a zero byte: that case passes its
        // length, 3, because construction from the bare literal would stop after the "a".
        std::string utf8;
        Cp1252Failure::Kind kind;
        // Counted in bytes, and it points at the first byte of the offending sequence: the CJK
        // character after "ab" gives 2, and the lone lead byte after "x" gives 1.
        std::size_t offset;
    };
    const std::vector<Case> cases = {
        {"ab\xE4\xB8\xAD", Cp1252Failure::Kind::NotInCodePage, 2},  // a CJK character
        {"\xC4\x80", Cp1252Failure::Kind::NotInCodePage, 0},        // U+0100
        {"x\xC3", Cp1252Failure::Kind::InvalidUtf8, 1},             // cut short
        {"\xC0\xAF", Cp1252Failure::Kind::InvalidUtf8, 0},          // overlong
        {"\xED\xA0\x80", Cp1252Failure::Kind::InvalidUtf8, 0},      // a surrogate
        {"\xFF", Cp1252Failure::Kind::InvalidUtf8, 0},
        {std::string("a\0b", 3), Cp1252Failure::Kind::ZeroCharacter, 1},
    };
    for (const Case& c : cases) {
        const Cp1252Result result = Utf8ToCp1252(c.utf8);
        ASSERT_TRUE(result.failure) << c.utf8;
        EXPECT_EQ(result.failure->kind, c.kind) << c.utf8;
        EXPECT_EQ(result.failure->offset, c.offset) << c.utf8;
    }
    // The message names the decoded code point, not the bytes: E4 B8 AD carries the bits 4, 38 and
    // 2D (hex), which join to 4E2D.
    EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD").failure->Describe(),
              "character U+4E2D is not in Windows-1252");
}

// The text given back is the normal form, which may differ from the text read. Amounts are stored
// in hundredths, so "12.5" becomes 1250 and returns as "12.50". An empty amount returns as "0.00",
// while an empty date or character is stored as 0 and returns empty. Dates are day numbers with
// 0001-01-01 as day 1.
struct Stored {
    std::string field;
    std::string text;
    std::int64_t value;  // the integer stored
    std::string back;    // the text FieldToText gives back
};

TEST(FieldText, StoresAndGivesBackEachKind) {
    const std::vector<Stored> cases = {
        {"amount", "12.5", 1250, "12.50"},
        {"amount", "-3.00", -300, "-3.00"},
        {"amount", "7", 700, "7.00"},
        {"amount", "-0.05", -5, "-0.05"},
        {"amount", "", 0, "0.00"},
        {"amount", "-21474836.48", INT32_MIN, "-21474836.48"},
        {"patientId", "-2147483648", INT32_MIN, "-2147483648"},
        {"payClass", "255", 255, "255"},
        {"recordType", "Z", 'Z', "Z"},
        {"recordType", "", 0, ""},
        {"procDate", "0001-01-01", 1, "0001-01-01"},
        {"procDate", "2000-02-29", 730179, "2000-02-29"},
        {"entryDate", "", 0, ""},
    };
    // One record serves all the cases, so a field keeps its value until a later case writes it.
    // The empty amount follows -0.05 and the empty recordType follows "Z", which shows that empty
    // text stores a zero rather than leaving the old value.
    std::vector<std::byte> record(165);
    for (const Stored& c : cases) {
        const qlmdb::Field& field = LogField(c.field);
        // FieldFromText returns the reason for a refusal, so a false result means the value was
        // stored.
        EXPECT_FALSE(FieldFromText(field, c.text, record)) << c.field << " " << c.text;
        EXPECT_EQ(ReadFieldInt(field, record), c.value) << c.field << " " << c.text;
        EXPECT_EQ(FieldToText(field, record), c.back) << c.field << " " << c.text;
    }
}

TEST(FieldText, TextsAreConvertedAndZeroPadded) {
    const qlmdb::Field& surface = LogField("surfaceText");
    // Filled with a nonzero byte so that the zeros written as padding can be told from bytes that
    // were not touched.
    std::vector<std::byte> record(165, std::byte{0x55});
    ASSERT_FALSE(FieldFromText(surface, "M\xC3\xB6", record));  // "Mö"
    EXPECT_EQ(ReadFieldText(surface, record), "M\xF6");
    // Padding starts at 2 because the three UTF-8 bytes of the text became two in Windows-1252, 4D
    // and F6.
    for (std::size_t i = 2; i < surface.size; ++i) {
        EXPECT_EQ(record[surface.offset + i], std::byte{0});
    }
    EXPECT_EQ(record[surface.offset + surface.size], std::byte{0x55});  // the next byte is kept
    EXPECT_EQ(FieldToText(surface, record), "M\xC3\xB6");
    // A text that fills its field exactly, with no terminator, reads back whole.
    const qlmdb::Field& provider = LogField("providerId");
    ASSERT_FALSE(FieldFromText(provider, "DDS1", record));
    EXPECT_EQ(FieldToText(provider, record), "DDS1");
}

struct Refused {
    std::string field;
    std::string text;
    std::string reason;  // a part of the reason given
};

TEST(FieldText, RefusesBadValues) {
    // Several numbers sit just past a limit. 21474836.48 is 2147483648 hundredths, one more than a
    // signed 32-bit integer holds, though its negative is accepted above. The long run of nines
    // does not fit 64 bits either and must still be reported as out of range, not as something
    // other than a number.
    const std::vector<Refused> cases = {
        {"patientId", "12a", "not a whole number"},
        {"patientId", " 12", "not a whole number"},
        {"patientId", "1.0", "not a whole number"},
        {"patientId", "2147483648", "out of range (-2147483648 to 2147483647)"},
        {"patientId", "99999999999999999999999", "out of range"},
        {"payClass", "256", "out of range (0 to 255)"},
        {"payClass", "-1", "out of range (0 to 255)"},
        {"amount", "1.234", "not an amount"},
        {"amount", ".5", "not an amount"},
        {"amount", "1,00", "not an amount"},
        {"amount", "21474836.48", "amount out of range"},
        {"procDate", "2001-02-29", "no such day"},
        {"procDate", "2001-13-01", "no such day"},
        {"procDate", "01/02/2001", "not a date of the form YYYY-MM-DD"},
        {"procDate", "2001-1-01", "not a date of the form YYYY-MM-DD"},
        {"recordType", "ff", "more than one character"},
        {"surfaceText", std::string(20, 'M'),
         "text too long for its field (20 characters, at most 19)"},
        {"providerId", "DDS12", "text too long for its field"},
        {"surfaceText", "\xE2\x98\x83", "not in Windows-1252"},  // a snowman
        {"surfaceText", "\xC3", "invalid UTF-8"},
    };
    std::vector<std::byte> record(165);
    for (const Refused& c : cases) {
        const auto reason = FieldFromText(LogField(c.field), c.text, record);
        // Stops the test here when a bad value was accepted, since the next line dereferences the
        // reason.
        ASSERT_TRUE(reason) << c.field << " " << c.text;
        EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
    }
}

TEST(FieldText, ExportRefusesADateThatIsNoDay) {
    const qlmdb::Field& date = LogField("procDate");
    std::vector<std::byte> record(165);
    // Writes the integer directly, because FieldFromText would not produce a day before day 1.
    // Zero would not do here: it is the empty date and reads back as empty text. Where import
    // returns a reason, export throws.
    WriteFieldInt(date, -5, record);
    EXPECT_THROW(FieldToText(date, record), std::runtime_error);
}

}  // namespace
}  // namespace dbtool

// The stored form of records: every record comes back byte for byte, whatever its bytes, and
// a damaged form is refused, never read past its end or written past the record's.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "stored_record.h"

namespace {

using qlmdb::internal::Compact;
using qlmdb::internal::Expand;
using qlmdb::internal::ExpandedLength;
using qlmdb::internal::ExpandKnown;

// The parameter is a plain function pointer, so the lambdas passed here can capture nothing.
std::vector<uint8_t> Bytes(size_t length, uint8_t (*at)(size_t)) {
    std::vector<uint8_t> record(length);
    for (size_t i = 0; i < length; ++i) {
        record[i] = at(i);
    }
    return record;
}

// Runs of 1 to 15 bytes other than zero, each followed by two zeros: tokens of every count of
// literals there is.
std::vector<uint8_t> LiteralRunsOfEveryLength() {
    std::vector<uint8_t> record;
    for (uint8_t n = 1; n <= 15; ++n) {
        for (uint8_t i = 0; i < n; ++i) {
            record.push_back(static_cast<uint8_t>(16 * n + i));
        }
        record.insert(record.end(), 2, 0);
    }
    return record;
}

TEST(StoredRecord, EveryRecordComesBackByteForByte) {
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
    };
    const Case cases[] = {
        {"all zero", std::vector<uint8_t>(667, 0)},
        {"no zero", Bytes(558, [](size_t i) { return static_cast<uint8_t>(1 + i % 255); })},
        {"lone zeros between bytes", Bytes(165, [](size_t i) { return uint8_t(i % 2 ? 0 : 7); })},
        {"a zero run longer than one token holds",
         Bytes(600, [](size_t i) { return uint8_t(i == 0 || i == 599 ? 9 : 0); })},
        {"runs of 15, 16 and 17",
         Bytes(165, [](size_t i) { return uint8_t(i % 17 < 15 ? 0 : 3); })},
        {"a zero last", Bytes(16, [](size_t i) { return uint8_t(i == 15 ? 0 : 0xff); })},
        {"one byte", std::vector<uint8_t>{0x20}},
        {"literal runs of every length", LiteralRunsOfEveryLength()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t length = c.record.size();
        const std::string stored = Compact(c.record.data(), length);
        EXPECT_LE(stored.size(), length + length / 15 + 1);
        // Bytes the expansion must overwrite, in a buffer of the record's length.
        std::vector<uint8_t> out(length, 0xa5);
        ASSERT_TRUE(Expand(stored.data(), stored.size(), out.data(), length));
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + length), c.record);
        std::vector<uint8_t> again(length, 0x5a);
        ExpandKnown(stored.data(), again.data(), length);
        EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + length), c.record);
        EXPECT_EQ(ExpandedLength(stored.data(), stored.size()), length);
    }
    const std::vector<uint8_t> log = Bytes(165, [](size_t i) { return uint8_t(i < 12 ? i : 0); });
    const std::string stored = Compact(log.data(), log.size());
    EXPECT_LT(stored.size(), 20u) << "padding is not stored";
    EXPECT_LT(stored.capacity(), 40u) << "nor held in memory";
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> joined;
    for (const std::vector<uint8_t>& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

std::vector<uint8_t> Repeated(size_t count, uint8_t byte) {
    return std::vector<uint8_t>(count, byte);
}

std::string Hex(const std::string& bytes) {
    std::string hex;
    for (const char c : bytes) {
        hex += "0123456789abcdef"[static_cast<uint8_t>(c) >> 4];
        hex += "0123456789abcdef"[c & 15];
    }
    return hex;
}

// Folders hold records in this form and compare copies as they are stored, so the form of a
// record never changes, however it is made: records read a word at a time where they can,
// cut where a token's bounds fall on and across the words.
TEST(StoredRecord, TheFormOfARecordIsTheOneFoldersHold) {
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        const char* form;
    };
    const Case cases[] = {
        {"a lone zero at the word seam",
         Joined({Repeated(7, 1), Repeated(1, 0), Repeated(9, 2), Repeated(2, 0), Repeated(3, 3), Repeated(20, 0)}),
         "0f01010101010101000202020202020202020223030303f005"},
        {"a pair across the word seam", Joined({Repeated(7, 4), Repeated(2, 0), Repeated(12, 5), Repeated(30, 0)}),
         "07040404040404042c050505050505050505050505f00f"},
        {"a pair at the sixteenth byte", Joined({Repeated(15, 6), Repeated(2, 0), Repeated(2, 7), Repeated(20, 0)}),
         "0f060606060606060606060606060606220707f005"},
        {"more than 15 literals",
         Joined({Bytes(40, [](size_t i) { return static_cast<uint8_t>(i + 1); }), Repeated(10, 0)}),
         "0f0102030405060708090a0b0c0d0e0f0f101112131415161718191a1b1c1d1e0a1f20212223242526"
         "2728a0"},
        {"a zero run past 270", Joined({Repeated(1, 8), Repeated(300, 0), Repeated(3, 9), Repeated(17, 0)}),
         "0108f0fff30f090909f002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t length = c.record.size();
        EXPECT_EQ(Hex(Compact(c.record.data(), length)), c.form);
        // Given by its first bytes, the rest zero, as a server's raw column holds it: cut at
        // its last byte that is not zero, one zero after it, and at its end.
        size_t used = length;
        while (used > 0 && c.record[used - 1] == 0) {
            --used;
        }
        for (const size_t size : {used, used + 1, length}) {
            std::string form(qlmdb::internal::CompactBound(length), '\0');
            form.resize(qlmdb::internal::CompactInto(c.record.data(), size, length,
                                                     reinterpret_cast<uint8_t*>(form.data())));
            EXPECT_EQ(Hex(form), c.form) << size << " bytes given";
        }
    }
}

TEST(StoredRecord, ADamagedFormIsRefused) {
    struct Case {
        const char* name;
        std::string stored;
        size_t length;                // of the record expected
        std::optional<size_t> holds;  // what ExpandedLength says
    };
    // The expected lengths follow from tokens whose high four bits count zeros and whose low four
    // count the literal bytes after them. So 40 01 07 is four zeros and one literal, 5 in all; 03
    // promises three literals and has two; f0 needs a further count byte, and f0 10 gives 15 + 16
    // = 31.
    const Case cases[] = {
        {"empty", "", 4, 0},
        {"too short", std::string("\x30", 1), 4, 3},
        {"too long", std::string("\x50", 1), 4, 5},
        {"more after the record", std::string("\x40\x01\x07", 3), 4, 5},
        {"literals past the end", std::string("\x03\x01\x02", 3), 3, std::nullopt},
        {"a long zero run without its count", std::string("\xf0", 1), 20, std::nullopt},
        {"a long zero run past the record", std::string("\xf0\x10", 2), 20, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(c.length);
        // A form that can be read in full is refused too when its length is not the one expected.
        EXPECT_FALSE(Expand(c.stored.data(), c.stored.size(), out.data(), c.length));
        EXPECT_EQ(ExpandedLength(c.stored.data(), c.stored.size()), c.holds);
    }
}

}  // namespace

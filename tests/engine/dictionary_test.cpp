// The dictionary: lookups by number, key number and name, and layouts that fit their records.
#include <gtest/gtest.h>

#include <algorithm>

#include "qlmdb/dictionary.h"

namespace {

using qlmdb::FieldType;

// TableForNumber takes a table's own number or one belonging to its keys, while TableByNumber and
// KeyByNumber each take only their own kind. Pointers are compared, so a name and a number must
// lead to the same table object.
TEST(Dictionary, NumbersNameTheirTablesAndKeys) {
    struct Case {
        int16_t number;
        const char* table;  // nullptr: none
    };
    // Pairs on both sides of a boundary: 5 is still ProcCode while 6 is Provider, and 61 is
    // ProcLog's while 62 belongs to no table. Zero and a negative table number must give null too.
    const Case cases[] = {{1, "ProcCode"},   {5, "ProcCode"},      {6, "Provider"},
                          {8, "Provider"},   {52, "ProcLog"},      {61, "ProcLog"},
                          {62, nullptr},     {106, "FeeSchedule"}, {107, "FeeSchedule"},
                          {283, "Coverage"}, {288, nullptr},       {0, nullptr},
                          {-52, nullptr}};
    for (const Case& c : cases) {
        const qlmdb::Table* t = qlmdb::TableForNumber(c.number);
        if (c.table == nullptr) {
            EXPECT_EQ(t, nullptr) << c.number;
        } else {
            ASSERT_NE(t, nullptr) << c.number;
            EXPECT_EQ(t->name, c.table) << c.number;
        }
    }
    EXPECT_EQ(qlmdb::TableByNumber(107), nullptr);  // a key, not the table's own number
    EXPECT_EQ(qlmdb::TableByNumber(106)->name, "FeeSchedule");
    // 52 is ProcLog's own number, so it finds a table but no key.
    EXPECT_EQ(qlmdb::KeyByNumber(52), nullptr);
    EXPECT_EQ(qlmdb::KeyByNumber(54), nullptr);  // in ProcLog's range, but not defined
    ASSERT_NE(qlmdb::KeyByNumber(3), nullptr);
    EXPECT_FALSE(qlmdb::KeyByNumber(3)->unique);
    EXPECT_EQ(qlmdb::KeyByNumber(60)->length, 8);
    // A name may carry the suffix Table, so ProcLogTable finds ProcLog. Case counts, and the
    // suffix alone names nothing.
    EXPECT_EQ(qlmdb::TableByName("ProcLogTable"), qlmdb::TableByNumber(52));
    EXPECT_EQ(qlmdb::TableByName("Patient"), qlmdb::TableByNumber(19));
    EXPECT_EQ(qlmdb::TableByName("patient"), nullptr);
    EXPECT_EQ(qlmdb::TableByName("Table"), nullptr);
}

TEST(Dictionary, FieldsFitTheirRecordsAndKeysTheirFields) {
    for (const qlmdb::Table& t : qlmdb::Tables()) {
        // The first byte after the fields checked so far. Fields must be listed by rising offset,
        // and a gap is allowed but no overlap: after a 4-byte field at offset 0, the next may
        // start at 4 or later.
        uint32_t end = 0;
        for (const qlmdb::Field& f : t.fields) {
            EXPECT_GE(f.offset, end) << t.name << "." << f.name << " overlaps the field before";
            end = f.offset + f.size;
            EXPECT_LE(end, t.recordLength) << t.name << "." << f.name;
            EXPECT_EQ(f.maxChars > 0, f.type == FieldType::Text) << t.name << "." << f.name;
        }
        ASSERT_FALSE(t.keys.empty()) << t.name;
        EXPECT_TRUE(qlmdb::PrimaryKey(t).unique) << t.name;
        for (const qlmdb::Key& k : t.keys) {
            // Ties the key back to this very table object, so a key numbered into another table's
            // range fails here.
            EXPECT_EQ(qlmdb::TableForNumber(k.number), &t);
            uint32_t length = 0;
            for (const qlmdb::Segment& s : k.segments) {
                const qlmdb::Field* f = qlmdb::FindField(t, s.field);
                ASSERT_NE(f, nullptr) << t.name << " key " << k.number;
                // A segment repeats the offset and size of its field, so a change to a field's
                // layout must be made in the key segments over it as well.
                EXPECT_EQ(f->offset, s.offset);
                EXPECT_EQ(f->size, s.size);
                length += s.size;
            }
            EXPECT_EQ(length, k.length) << t.name << " key " << k.number;
        }
    }
}

// A reference names the whole value of another table's unique key, so that the finds a walk
// leads to are what the read cache holds.
TEST(Dictionary, ReferencesNameUniqueKeysOfOtherTables) {
    size_t references = 0;
    for (const qlmdb::Table& t : qlmdb::Tables()) {
        for (const qlmdb::Reference& r : t.references) {
            ++references;
            const qlmdb::Key* key = qlmdb::KeyByNumber(r.keyNo);
            ASSERT_NE(key, nullptr) << t.name << " refers to key " << r.keyNo;
            EXPECT_TRUE(key->unique) << t.name << " refers to key " << r.keyNo;
            EXPECT_NE(qlmdb::TableForNumber(r.keyNo), &t);
            EXPECT_EQ(r.size, key->length) << t.name << " refers to key " << r.keyNo;
            // The field is found by its start offset, so a reference into the middle of a field
            // fails the assertion below.
            const auto field =
                std::find_if(t.fields.begin(), t.fields.end(),
                             [&](const qlmdb::Field& f) { return f.offset == r.offset; });
            ASSERT_NE(field, t.fields.end()) << t.name << " offset " << r.offset;
            EXPECT_EQ(field->size, r.size) << t.name << "." << field->name;
            EXPECT_EQ(field->type, FieldType::Int32) << t.name << "." << field->name;
        }
    }
    EXPECT_EQ(references, 5u);  // the log's patient, guarantor twice, code and coverage
}

}  // namespace

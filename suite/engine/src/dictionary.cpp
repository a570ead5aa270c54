// The data dictionary's tables: record lengths, fields and keys of the practice tables the
// program reads. Text sizes not fixed elsewhere are chosen to end before the next field.
#include "qlmdb/dictionary.h"

#include <algorithm>

#include <array>

namespace qlmdb {
namespace {

// The last value of a field is its text capacity in characters, so the numeric, date and
// single-character builders leave it at 0.
constexpr Field I32(std::string_view name, uint16_t offset) {
    return {name, offset, 4, FieldType::Int32, 0};
}
constexpr Field I16(std::string_view name, uint16_t offset) {
    return {name, offset, 2, FieldType::Int16, 0};
}
constexpr Field U8(std::string_view name, uint16_t offset) {
    return {name, offset, 1, FieldType::UInt8, 0};
}
constexpr Field DateAt(std::string_view name, uint16_t offset) {
    return {name, offset, 4, FieldType::Date, 0};
}
constexpr Field CharAt(std::string_view name, uint16_t offset) {
    return {name, offset, 1, FieldType::Char, 0};
}
// A zero-terminated text: at most size - 1 characters.
constexpr Field TextAt(std::string_view name, uint16_t offset, uint16_t size) {
    // The terminator takes one byte of the size: lastName of a patient, 21 bytes at offset 10,
    // holds 20 characters and ends before firstName at 31. The subtraction is done in int, so
    // braces need the cast back. A size of 0 would wrap to 65535.
    return {name, offset, size, FieldType::Text, static_cast<uint16_t>(size - 1)};
}
// A text that may fill its field with no terminator.
constexpr Field FullTextAt(std::string_view name, uint16_t offset, uint16_t size) {
    // A reader must stop at the field's size, since a full field has no zero byte. The log's
    // providerId keeps 4 characters in 4 bytes this way, while the provider table's id needs 5
    // bytes for the same 4.
    return {name, offset, size, FieldType::Text, size};
}
// Copies place and type from the field, so a key part cannot drift from the field it is built on
// when an offset is changed.
constexpr Segment SegmentOf(const Field& f) {
    return {f.name, f.offset, f.size, f.type};
}

// ProcLogTable (52..61): the procedure log.
constexpr std::array kProcLogFields = {I32("patientId", 2),
                                       I32("entryId", 6),
                                       I32("guarantorId", 10),
                                       CharAt("recordType", 14),
                                       DateAt("procDate", 16),
                                       I32("linkId", 20),
                                       I32("coverageId", 28),
                                       U8("payClass", 32),
                                       U8("subType", 33),
                                       FullTextAt("providerId", 34, 4),
                                       I32("amount", 40),
                                       DateAt("entryDate", 56),
                                       U8("toothCode1", 85),
                                       U8("toothCode2", 86),
                                       TextAt("surfaceText", 87, 20),
                                       U8("toothCode3", 107)};
// Fields are picked by position in the list above, here 1 for entryId. A field inserted before the
// ones used shifts every later index, so the keys and references below must be renumbered with it.
constexpr std::array kProcLogEntryId = {SegmentOf(kProcLogFields[1])};
// Many entries can share a date, so the entry id follows it and keeps the whole value unique.
constexpr std::array kProcLogByProcDate = {SegmentOf(kProcLogFields[4]),
                                           SegmentOf(kProcLogFields[1])};
constexpr std::array kProcLogByEntryDate = {SegmentOf(kProcLogFields[11]),
                                            SegmentOf(kProcLogFields[1])};
// Each key gives its number, whether it is unique, its length and its parts. The length is written
// by hand and must equal the sum of the part sizes: 4 for the id alone, 4 + 4 = 8 for a date and
// an id. The first key is the primary one, by which a writer's Replace finds the record, so the
// order matters.
constexpr std::array kProcLogKeys = {Key{53, true, 4, kProcLogEntryId},
                                     Key{59, true, 8, kProcLogByProcDate},
                                     Key{60, true, 8, kProcLogByEntryDate}};

// PatientTable (19..28): patients and guarantors.
constexpr std::array kPatientFields = {I32("patientId", 0), TextAt("lastName", 10, 21),
                                       TextAt("firstName", 31, 16), TextAt("middleInitial", 47, 2)};
constexpr std::array kPatientId = {SegmentOf(kPatientFields[0])};
constexpr std::array kPatientKeys = {Key{20, true, 4, kPatientId}};

// ProcCodeTable (1..5): procedure codes. Key 2 comes first: it identifies the record.
constexpr std::array kProcCodeFields = {TextAt("codeText", 0, 60), I32("codeId", 60),
                                        TextAt("description", 90, 102), U8("toothInfo1", 192),
                                        U8("toothInfo2", 198)};
constexpr std::array kProcCodeId = {SegmentOf(kProcCodeFields[1])};
constexpr std::array kProcCodeText = {SegmentOf(kProcCodeFields[0])};
// Key 3 is the dictionary's one key that is not unique: several codes may have the same text, so
// it cannot name a record to delete.
constexpr std::array kProcCodeKeys = {Key{2, true, 4, kProcCodeId},
                                      Key{3, false, 60, kProcCodeText}};

// ProviderTable (6..8): providers, staff members and operatories.
constexpr std::array kProviderFields = {U8("kind", 0),
                                        TextAt("id", 1, 5),
                                        I16("feeSchedule", 6),
                                        TextAt("lastName", 8, 21),
                                        TextAt("firstName", 29, 16),
                                        TextAt("middleInitial", 45, 2),
                                        TextAt("title", 47, 21),
                                        U8("providerClass", 256),
                                        TextAt("idNumber", 296, 21),
                                        U8("inactive", 419)};
// The same id may occur under different kinds, so both parts are needed to name a record: 1 + 5 =
// 6 bytes.
constexpr std::array kProviderKindId = {SegmentOf(kProviderFields[0]),
                                        SegmentOf(kProviderFields[1])};
constexpr std::array kProviderKeys = {Key{7, true, 6, kProviderKindId}};

// DefinitionTable (44..45): the practice's lists of named choices.
constexpr std::array kDefinitionFields = {U8("defType", 0), U8("defNumber", 1),
                                          TextAt("defText", 2, 52)};
constexpr std::array kDefinitionTypeNumber = {SegmentOf(kDefinitionFields[0]),
                                              SegmentOf(kDefinitionFields[1])};
constexpr std::array kDefinitionKeys = {Key{45, true, 2, kDefinitionTypeNumber}};

// AccountTable (70..71): guarantors' accounts.
constexpr std::array kAccountFields = {I32("guarantorId", 0), U8("billingType", 142)};
constexpr std::array kAccountGuarantor = {SegmentOf(kAccountFields[0])};
constexpr std::array kAccountKeys = {Key{71, true, 4, kAccountGuarantor}};

// FeeScheduleTable (106..107): group 0 holds the fee schedule names.
constexpr std::array kFeeScheduleFields = {I32("group", 0), I16("part", 4), I16("number", 6),
                                           TextAt("name", 8, 8)};
// Three parts fill the first 8 bytes of the record without a gap, 4 + 2 + 2, and the name takes
// the remaining 8 of its 16.
constexpr std::array kFeeScheduleGroupPartNumber = {SegmentOf(kFeeScheduleFields[0]),
                                                    SegmentOf(kFeeScheduleFields[1]),
                                                    SegmentOf(kFeeScheduleFields[2])};
constexpr std::array kFeeScheduleKeys = {Key{107, true, 8, kFeeScheduleGroupPartNumber}};

// InsPlanTable (268..275): insurance plans.
constexpr std::array kInsPlanFields = {I32("planId", 0), TextAt("planName", 10, 60)};
constexpr std::array kInsPlanId = {SegmentOf(kInsPlanFields[0])};
constexpr std::array kInsPlanKeys = {Key{269, true, 4, kInsPlanId}};

// CoverageTable (282..287): insurance coverages.
constexpr std::array kCoverageFields = {I32("coverageId", 0), I32("planId", 18),
                                        I32("secondaryCoverageId", 140)};
constexpr std::array kCoverageId = {SegmentOf(kCoverageFields[0])};
constexpr std::array kCoverageKeys = {Key{283, true, 4, kCoverageId}};

// What a log record names: its patient, its guarantor (a patient with an account), the code
// of a procedure and the coverage it was billed to.
constexpr Reference RefersTo(const Field& f, const Key& key) {
    // The referring field holds the whole value of the target key, so its size must equal that
    // key's length. For guarantorId and the patient key this gives offset 10, size 4, key 20.
    return {f.offset, f.size, key.number};
}
// The guarantor is listed twice because one number leads to two records, a patient by key 20 and
// an account by key 71.
constexpr std::array kProcLogReferences = {
    RefersTo(kProcLogFields[0], kPatientKeys[0]), RefersTo(kProcLogFields[2], kPatientKeys[0]),
    RefersTo(kProcLogFields[2], kAccountKeys[0]), RefersTo(kProcLogFields[5], kProcCodeKeys[0]),
    RefersTo(kProcLogFields[6], kCoverageKeys[0])};

// A row holds the table's number, the last number of its range, its name, record length, fields,
// keys and, for ProcLog alone, references. Ranges must not overlap, because lookups take the first
// row that matches. The record length may exceed the end of the last listed field: Provider's
// fields end at 420 of 667 bytes.
constexpr std::array kTables = {
    Table{1, 5, "ProcCode", 469, kProcCodeFields, kProcCodeKeys},
    Table{6, 8, "Provider", 667, kProviderFields, kProviderKeys},
    Table{19, 28, "Patient", 558, kPatientFields, kPatientKeys},
    Table{44, 45, "Definition", 54, kDefinitionFields, kDefinitionKeys},
    Table{52, 61, "ProcLog", 165, kProcLogFields, kProcLogKeys, kProcLogReferences},
    Table{70, 71, "Account", 144, kAccountFields, kAccountKeys},
    Table{106, 107, "FeeSchedule", 16, kFeeScheduleFields, kFeeScheduleKeys},
    Table{268, 275, "InsPlan", 468, kInsPlanFields, kInsPlanKeys},
    Table{282, 287, "Coverage", 468, kCoverageFields, kCoverageKeys}};

}  // namespace

// The array has static storage, so the span, and pointers the lookups below return, stay valid as
// long as the process runs.
std::span<const Table> Tables() {
    return kTables;
}

// Computed from the rows, so a buffer sized by it follows a change of the dictionary; at present
// Provider's 667 decides.
size_t LongestRecordLength() {
    size_t longest = 0;
    for (const Table& table : kTables) {
        longest = std::max<size_t>(longest, table.recordLength);
    }
    return longest;
}

// Matches only a table's own number: 52 finds ProcLog, but its key number 53 gives null.
const Table* TableByNumber(int16_t number) {
    for (const Table& t : kTables) {
        if (t.number == number) {
            return &t;
        }
    }
    return nullptr;
}

// Accepts a table's number and its key numbers, both ends included: 59 lies in 52..61 and finds
// ProcLog, while 9 falls between ranges and gives null.
const Table* TableForNumber(int16_t number) {
    for (const Table& t : kTables) {
        if (number >= t.number && number <= t.lastNumber) {
            return &t;
        }
    }
    return nullptr;
}

// The range picks the table, then the exact number must be among its keys. A number inside a range
// can still give null: 54 belongs to ProcLog but is no key listed here, and neither is the table's
// own 52.
const Key* KeyByNumber(int16_t keyNo) {
    const Table* table = TableForNumber(keyNo);
    if (table == nullptr) {
        return nullptr;
    }
    for (const Key& k : table->keys) {
        if (k.number == keyNo) {
            return &k;
        }
    }
    return nullptr;
}

const Table* TableByName(std::string_view name) {
    constexpr std::string_view kSuffix = "Table";
    // Both "PatientTable" and "Patient" find the table. The strict comparison keeps a bare "Table"
    // from becoming an empty name, and only the local view is shortened.
    if (name.size() > kSuffix.size() && name.ends_with(kSuffix)) {
        name.remove_suffix(kSuffix.size());
    }
    for (const Table& t : kTables) {
        if (t.name == name) {
            return &t;
        }
    }
    return nullptr;
}

// Field names are unique within a table only: patientId is at offset 2 in ProcLog and at 0 in
// Patient. The match is exact, including case, and an unknown name gives null.
const Field* FindField(const Table& table, std::string_view name) {
    for (const Field& f : table.fields) {
        if (f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

}  // namespace qlmdb

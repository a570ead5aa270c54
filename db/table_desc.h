// The constant descriptors of the practice tables and the map from engine key numbers back
// to their table. Every open, close and read of the database access layer takes one of these.
#pragma once

#include <cstdint>

// One practice table: its slot number in this program, its number in the engine's numbering
// (its keys follow it) and how it is opened.
struct TableDesc {
    int16_t fileNo;  // 1..33; indexes the table's handle and set slots, never sent to the engine
    int16_t firstKeyNo;  // the engine's number of the table; 0 marks the exclusive-use probe
    uint32_t openFlags;  // bit 0 set: shared open (probe: access mode 1); clear: exclusive (mode 2)
};

// Bit 0 of openFlags; no other bit is read.
inline constexpr uint32_t kTableOpenShared = 1;

// The descriptors, one per slot. Table5 ... Table33 are the suite's tables that this program
// never opens: they keep their slots and key ranges so that the numbering stays the suite's
// and no key number of theirs is taken for another table.
// The exclusive-use probe: no table, only the database's access mode.
inline constexpr TableDesc LockProbeTable{1, 0, 3};
inline constexpr TableDesc ProcCodeTable{2, 1, 1};
inline constexpr TableDesc ProviderTable{3, 6, 1};
inline constexpr TableDesc PatientTable{4, 19, 1};
inline constexpr TableDesc Table5{5, 49, 1};
inline constexpr TableDesc Table6{6, 34, 1};
inline constexpr TableDesc Table7{7, 36, 1};
inline constexpr TableDesc InsPlanTable{8, 268, 1};
inline constexpr TableDesc Table9{9, 199, 1};
inline constexpr TableDesc Table10{10, 46, 1};
inline constexpr TableDesc Table11{11, 42, 5};
inline constexpr TableDesc DefinitionTable{12, 44, 1};
inline constexpr TableDesc Table13{13, 108, 1};
inline constexpr TableDesc Table14{14, 9, 1};
inline constexpr TableDesc ProcLogTable{15, 52, 1};
inline constexpr TableDesc Table16{16, 92, 5};
inline constexpr TableDesc Table17{17, 302, 1};
inline constexpr TableDesc Table18{18, 78, 1};
inline constexpr TableDesc Table19{19, 68, 1};
inline constexpr TableDesc AccountTable{20, 70, 1};
inline constexpr TableDesc Table21{21, 72, 1};
inline constexpr TableDesc CoverageTable{22, 282, 1};
inline constexpr TableDesc Table23{23, 87, 1};
inline constexpr TableDesc Table24{24, 206, 1};
inline constexpr TableDesc Table25{25, 97, 1};
inline constexpr TableDesc Table26{26, 100, 1};
inline constexpr TableDesc FeeScheduleTable{27, 106, 1};
inline constexpr TableDesc Table28{28, 90, 1};
inline constexpr TableDesc Table29{29, 94, 1};
inline constexpr TableDesc Table30{30, 116, 1};
inline constexpr TableDesc Table31{31, 110, 1};
inline constexpr TableDesc Table32{32, 113, 1};
inline constexpr TableDesc Table33{33, 120, 1};

// The key numbers the program passes in keyed reads and sets, each inside its table's range.
inline constexpr int16_t kProcCodeIdKey = 2;             // ProcCodeTable: 4-byte code id
inline constexpr int16_t kProviderKindKey = 7;           // ProviderTable: kind byte + id
inline constexpr int16_t kPatientIdKey = 20;             // PatientTable: 4-byte patient id
inline constexpr int16_t kDefinitionTypeNumberKey = 45;  // DefinitionTable: type byte + number
inline constexpr int16_t kProcLogProcDateKey = 59;       // ProcLogTable: procedure DateNum
inline constexpr int16_t kProcLogEntryDateKey = 60;      // ProcLogTable: entry DateNum
inline constexpr int16_t kAccountGuarantorKey = 71;      // AccountTable: guarantor's patient id
inline constexpr int16_t kFeeScheduleNumberKey = 107;    // FeeScheduleTable: opened by it, too
inline constexpr int16_t kInsPlanIdKey = 269;            // InsPlanTable: 4-byte plan id
inline constexpr int16_t kCoverageIdKey = 283;           // CoverageTable: 4-byte coverage id

// Every descriptor, in fileNo order (AllTableDescs[i]->fileNo == i + 1).
inline constexpr const TableDesc* AllTableDescs[] = {
    &LockProbeTable, &ProcCodeTable, &ProviderTable,    &PatientTable,  &Table5,  &Table6,
    &Table7,         &InsPlanTable,  &Table9,           &Table10,       &Table11, &DefinitionTable,
    &Table13,        &Table14,       &ProcLogTable,     &Table16,       &Table17, &Table18,
    &Table19,        &AccountTable,  &Table21,          &CoverageTable, &Table23, &Table24,
    &Table25,        &Table26,       &FeeScheduleTable, &Table28,       &Table29, &Table30,
    &Table31,        &Table32,       &Table33};

// The descriptor whose key range holds keyNo (a table's own number included), or nullptr for
// a key number of no table (0, negatives, the gaps between ranges, 304 and above). The probe
// is never returned. The pointer names one of the constants above, valid for the whole run.
const TableDesc* TableDescForKey(int16_t keyNo);

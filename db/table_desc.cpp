// The key map: every engine key number of a practice table back to its descriptor. A flat
// array indexed by key number, built at compile time, because every keyed read asks it.
#include "db/table_desc.h"

#include <array>

namespace {

struct KeyRange {
    const TableDesc* desc;
    int16_t lastKeyNo;  // the range runs from desc->firstKeyNo to this, both included
};

// The key range of every table but the probe, which owns no key number.
constexpr KeyRange kKeyRanges[] = {{&ProcCodeTable, 5},    {&ProviderTable, 8},
                                   {&PatientTable, 28},    {&Table5, 51},
                                   {&Table6, 35},          {&Table7, 38},
                                   {&InsPlanTable, 275},   {&Table9, 201},
                                   {&Table10, 48},         {&Table11, 43},
                                   {&DefinitionTable, 45}, {&Table13, 109},
                                   {&Table14, 15},         {&ProcLogTable, 61},
                                   {&Table16, 93},         {&Table17, 303},
                                   {&Table18, 80},         {&Table19, 69},
                                   {&AccountTable, 71},    {&Table21, 75},
                                   {&CoverageTable, 287},  {&Table23, 89},
                                   {&Table24, 209},        {&Table25, 99},
                                   {&Table26, 105},        {&FeeScheduleTable, 107},
                                   {&Table28, 91},         {&Table29, 96},
                                   {&Table30, 118},        {&Table31, 112},
                                   {&Table32, 115},        {&Table33, 121}};

// One past the highest key number of any table.
constexpr int kKeyLimit = 304;

constexpr std::array<const TableDesc*, kKeyLimit> BuildKeyMap() {
    std::array<const TableDesc*, kKeyLimit> map{};
    for (const KeyRange& range : kKeyRanges) {
        for (int key = range.desc->firstKeyNo; key <= range.lastKeyNo; ++key) {
            map[key] = range.desc;
        }
    }
    return map;
}

constexpr std::array<const TableDesc*, kKeyLimit> kKeyMap = BuildKeyMap();

}  // namespace

const TableDesc* TableDescForKey(int16_t keyNo) {
    if (keyNo < 0 || keyNo >= kKeyLimit) {
        return nullptr;
    }
    return kKeyMap[keyNo];
}

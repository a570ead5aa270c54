// The descriptors and the key map: the edges of every range, the numbers of no table, and
// agreement with the engine's own numbering of tables and keys.
#include <gtest/gtest.h>

#include <set>

#include "db/table_desc.h"
#include "qlmdb/dictionary.h"

namespace {

TEST(TableDescForKey, MapsTheEdgesOfTheRangesAndNothingBetweenThem) {
    struct Case {
        int16_t keyNo;
        const TableDesc* expected;
    };
    const Case cases[] = {{0, nullptr},
                          {-1, nullptr},
                          {-32768, nullptr},
                          {1, &ProcCodeTable},
                          {5, &ProcCodeTable},
                          {6, &ProviderTable},
                          {8, &ProviderTable},
                          {9, &Table14},
                          {15, &Table14},
                          {16, nullptr},
                          {18, nullptr},
                          {19, &PatientTable},
                          {20, &PatientTable},
                          {28, &PatientTable},
                          {29, nullptr},
                          {33, nullptr},
                          {39, nullptr},
                          {41, nullptr},
                          {42, &Table11},
                          {45, &DefinitionTable},
                          {51, &Table5},
                          {52, &ProcLogTable},
                          {59, &ProcLogTable},
                          {60, &ProcLogTable},
                          {61, &ProcLogTable},
                          {62, nullptr},
                          {67, nullptr},
                          {71, &AccountTable},
                          {76, nullptr},
                          {86, nullptr},
                          {106, &FeeScheduleTable},
                          {107, &FeeScheduleTable},
                          {108, &Table13},
                          {119, nullptr},
                          {121, &Table33},
                          {122, nullptr},
                          {198, nullptr},
                          {199, &Table9},
                          {205, nullptr},
                          {209, &Table24},
                          {267, nullptr},
                          {268, &InsPlanTable},
                          {275, &InsPlanTable},
                          {276, nullptr},
                          {283, &CoverageTable},
                          {287, &CoverageTable},
                          {288, nullptr},
                          {301, nullptr},
                          {302, &Table17},
                          {303, &Table17},
                          {304, nullptr},
                          {32767, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(TableDescForKey(c.keyNo), c.expected) << "key " << c.keyNo;
    }
}

TEST(TableDesc, NumbersAreUniqueAndEveryTableIsFoundByItsOwnNumber) {
    std::set<int16_t> fileNos;
    std::set<int16_t> firstKeyNos;
    for (size_t i = 0; i < std::size(AllTableDescs); ++i) {
        const TableDesc* desc = AllTableDescs[i];
        EXPECT_EQ(desc->fileNo, static_cast<int16_t>(i + 1));
        EXPECT_TRUE(fileNos.insert(desc->fileNo).second);
        EXPECT_TRUE(firstKeyNos.insert(desc->firstKeyNo).second);
        if (desc != &LockProbeTable) {
            EXPECT_EQ(TableDescForKey(desc->firstKeyNo), desc) << "table " << desc->firstKeyNo;
        }
    }
    EXPECT_EQ(LockProbeTable.firstKeyNo, 0);
    EXPECT_EQ(TableDescForKey(0), nullptr);
}

// The layer and the engine must agree on which numbers name which table, or a keyed read
// would look in the wrong table's slot.
TEST(TableDesc, AgreesWithTheEnginesRangesForEveryTableItKnows) {
    ASSERT_FALSE(qlmdb::Tables().empty());
    for (const qlmdb::Table& table : qlmdb::Tables()) {
        const TableDesc* desc = TableDescForKey(table.number);
        ASSERT_NE(desc, nullptr) << table.name;
        EXPECT_EQ(desc->firstKeyNo, table.number) << table.name;
        EXPECT_EQ(TableDescForKey(table.lastNumber), desc) << table.name;
        EXPECT_NE(TableDescForKey(static_cast<int16_t>(table.lastNumber + 1)), desc) << table.name;
    }
}

}  // namespace

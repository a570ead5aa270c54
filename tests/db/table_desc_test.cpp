// The descriptors and the key map: each table's numbers in one run from its own, unique
// numbers, and agreement with the engine's own numbering of tables and keys.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "db/table_desc.h"
#include "qlmdb/dictionary.h"

namespace {

// Every number a table answers to lies in one unbroken run that begins at its own number, and
// no number below 1 names a table.
TEST(TableDescForKey, EachTableAnswersToOneRunOfNumbersFromItsOwn) {
    std::set<const TableDesc*> runEnded;
    const TableDesc* previous = nullptr;
    for (int n = INT16_MIN; n <= INT16_MAX; ++n) {
        const TableDesc* desc = TableDescForKey(static_cast<int16_t>(n));
        if (n < 1) {
            EXPECT_EQ(desc, nullptr) << "key " << n;
        }
        if (desc != nullptr) {
            EXPECT_EQ(runEnded.count(desc), 0u) << "key " << n << " after the table's run ended";
            EXPECT_TRUE(desc->firstKeyNo == n || desc == previous)
                << "key " << n << " begins no run at table " << desc->firstKeyNo;
        }
        if (previous != nullptr && desc != previous) {
            runEnded.insert(previous);
        }
        previous = desc;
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

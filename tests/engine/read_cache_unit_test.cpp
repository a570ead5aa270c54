// The read cache on its own: every answer it gives is the one remembered for that key value in
// that snapshot, whether the value is held by id or hashed, and a cache that would pass its
// budget starts over instead of growing.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "read_cache.h"

namespace {

using qlmdb::internal::ReadCache;
using Known = ReadCache::Known;

constexpr int16_t kKey = 20;

// One key value in record layout (a 4-byte integer here) and the record it finds.
struct Held {
    int32_t value;
    const uint8_t* record;
};

class ReadCacheTest : public ::testing::Test {
  protected:
    void Remember(ReadCache& cache, int32_t value, const uint8_t* record, uint64_t snapshot = 1) {
        cache.Remember(kKey, reinterpret_cast<const uint8_t*>(&value), sizeof value, snapshot,
                       record);
    }
    Known Lookup(const ReadCache& cache, int32_t value, uint64_t snapshot = 1) {
        found = nullptr;
        return cache.Lookup(kKey, reinterpret_cast<const uint8_t*>(&value), sizeof value, snapshot,
                            found);
    }
    const uint8_t* Record(size_t i) { return &records[i % records.size()]; }

    std::vector<uint8_t> records = std::vector<uint8_t>(1024);
    const uint8_t* found = nullptr;
};

// Small ids in a shuffled order (so that the array by id grows under values already hashed),
// sparse ones, negative ones and answers of no record, all in one index.
TEST_F(ReadCacheTest, EveryValueGivesWhatWasRememberedForIt) {
    ReadCache cache(size_t{16} << 20);
    std::vector<Held> held;
    std::vector<int32_t> ids(20000);
    std::iota(ids.begin(), ids.end(), 0);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    for (size_t i = 0; i < ids.size(); ++i) {
        held.push_back({ids[i], i % 5 == 0 ? nullptr : Record(i)});
        if (i % 50 == 0) {
            held.push_back({ids[i] * 100003 + 1, Record(i + 1)});
            held.push_back({-ids[i] - 1, nullptr});
        }
    }
    for (const Held& h : held) {
        Remember(cache, h.value, h.record);
    }
    for (const Held& h : held) {
        if (h.record == nullptr) {
            EXPECT_EQ(Lookup(cache, h.value), Known::Missing) << h.value;
        } else {
            ASSERT_EQ(Lookup(cache, h.value), Known::Found) << h.value;
            EXPECT_EQ(found, h.record) << h.value;
        }
    }
    EXPECT_EQ(Lookup(cache, 20000), Known::No);
    EXPECT_EQ(Lookup(cache, 7 * 100003 + 2), Known::No);
    // Remembered again: the newer answer.
    Remember(cache, 3, Record(999));
    ASSERT_EQ(Lookup(cache, 3), Known::Found);
    EXPECT_EQ(found, Record(999));
}

TEST_F(ReadCacheTest, AnotherSnapshotKnowsNothingOfTheLast) {
    ReadCache cache(size_t{1} << 20);
    Remember(cache, 5, Record(5), 1);
    Remember(cache, 1 << 30, Record(6), 1);
    EXPECT_EQ(Lookup(cache, 5, 2), Known::No);
    EXPECT_EQ(Lookup(cache, 1 << 30, 2), Known::No);
    Remember(cache, 7, Record(7), 2);
    EXPECT_EQ(Lookup(cache, 5, 2), Known::No);
    EXPECT_EQ(Lookup(cache, 1 << 30, 2), Known::No);
    EXPECT_EQ(Lookup(cache, 7, 2), Known::Found);
    EXPECT_EQ(Lookup(cache, 7, 1), Known::No);
}

// Remembers values until the first one is forgotten: within the budget that takes many
// values, and the newest is always known. Both ways of holding a value count.
TEST_F(ReadCacheTest, ACacheAtItsBudgetStartsOver) {
    constexpr size_t kBudget = 64 << 10;
    struct Case {
        const char* what;
        uint32_t step;  // between values (modulo 2^32): 1 held by id, a large odd one hashed
    };
    for (const Case& c : {Case{"by id", 1}, Case{"hashed", 2654435761u}}) {
        ReadCache cache(kBudget);
        auto value = [&](int32_t n) {
            return static_cast<int32_t>(static_cast<uint32_t>(n) * c.step);
        };
        int32_t remembered = 0;
        for (; remembered < 100000; ++remembered) {
            Remember(cache, value(remembered), Record(static_cast<size_t>(remembered)));
            ASSERT_EQ(Lookup(cache, value(remembered)), Known::Found) << c.what;
            if (Lookup(cache, 0) == Known::No) {
                break;
            }
        }
        // 8 bytes a value by id, 32 at most hashed: the budget held thousands at least.
        EXPECT_GT(remembered, static_cast<int32_t>(kBudget / 64)) << c.what;
        EXPECT_LT(remembered, 100000) << c.what << ": never started over";
        EXPECT_EQ(Lookup(cache, value(1)), Known::No) << c.what;
    }
}

TEST_F(ReadCacheTest, ABudgetOfNothingKeepsNothing) {
    ReadCache cache(0);
    Remember(cache, 1, Record(1));
    Remember(cache, 1 << 30, Record(2));
    EXPECT_EQ(Lookup(cache, 1), Known::No);
    EXPECT_EQ(Lookup(cache, 1 << 30), Known::No);
}

}  // namespace

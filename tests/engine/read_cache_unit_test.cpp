// The read cache on its own: every answer it gives is the one remembered for that key value in
// that snapshot, whether the value is held by id or hashed and its stored form held in the
// cache or not, a cache short of budget for the forms keeps where they are instead, and a
// cache that would pass its budget starts over instead of growing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "qlmdb/speed_paths.h"
#include "read_cache.h"

namespace {

using qlmdb::internal::ReadCache;
using Known = ReadCache::Known;

constexpr int16_t kKey = 20;
constexpr int16_t kOtherKey = 71;

constexpr size_t kShortForm = 5;                          // held in the cache
constexpr size_t kLongForm = ReadCache::kMaxHeldForm + 1;  // kept where it is

// One key value in record layout (a 4-byte integer here) and the stored form it finds: the
// bytes at `form`, `size` of them, or no record when `form` is null.
struct Held {
    int32_t value;
    const uint8_t* form;
    size_t size;
};

class ReadCacheTest : public ::testing::Test {
  protected:
    ReadCacheTest() {
        std::mt19937 bytes(11);
        for (uint8_t& b : forms) {
            b = static_cast<uint8_t>(bytes());
        }
    }
    void Remember(ReadCache& cache, int32_t value, const uint8_t* form, size_t size = kLongForm,
                  uint64_t snapshot = 1, int16_t key = kKey) {
        cache.Remember(key, reinterpret_cast<const uint8_t*>(&value), sizeof value, snapshot, form,
                       size);
    }
    Known Lookup(const ReadCache& cache, int32_t value, uint64_t snapshot = 1,
                 int16_t key = kKey) {
        found = nullptr;
        return cache.Lookup(key, reinterpret_cast<const uint8_t*>(&value), sizeof value, snapshot,
                            found);
    }
    // Random bytes from the i-th on, so that another value's form reads otherwise (room for
    // the longest form at every i).
    const uint8_t* Form(size_t i) { return &forms[i % (forms.size() - kLongForm)]; }
    // Whether the last Lookup found the bytes of `held`.
    bool FoundTheForm(const Held& held) const {
        return found != nullptr && std::equal(held.form, held.form + held.size, found);
    }

    std::vector<uint8_t> forms = std::vector<uint8_t>(1024);
    const uint8_t* found = nullptr;
};

// Small ids in a shuffled order (so that the array by id grows under values already hashed),
// sparse ones, negative ones and answers of no record, all in one index; short forms and
// long ones, and of every length a slot can hold.
TEST_F(ReadCacheTest, EveryValueGivesWhatWasRememberedForIt) {
    ReadCache cache(size_t{16} << 20);
    std::vector<Held> held;
    std::vector<int32_t> ids(20000);
    std::iota(ids.begin(), ids.end(), 0);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    for (size_t i = 0; i < ids.size(); ++i) {
        const size_t size = i % 3 == 0 ? kLongForm : 1 + i % ReadCache::kMaxHeldForm;
        held.push_back({ids[i], i % 5 == 0 ? nullptr : Form(i), size});
        if (i % 50 == 0) {
            held.push_back({ids[i] * 100003 + 1, Form(i + 1), kShortForm});
            held.push_back({-ids[i] - 1, nullptr, 0});
        }
    }
    for (const Held& h : held) {
        Remember(cache, h.value, h.form, h.size);
    }
    for (const Held& h : held) {
        if (h.form == nullptr) {
            EXPECT_EQ(Lookup(cache, h.value), Known::Missing) << h.value;
        } else {
            ASSERT_EQ(Lookup(cache, h.value), Known::Found) << h.value;
            EXPECT_TRUE(FoundTheForm(h)) << h.value;
        }
    }
    EXPECT_EQ(Lookup(cache, 20000), Known::No);
    EXPECT_EQ(Lookup(cache, 7 * 100003 + 2), Known::No);
    // Remembered again, short and long: the newer answer.
    for (const Held& h : {Held{3, Form(999), kShortForm}, Held{3, Form(998), kLongForm},
                          Held{4, Form(997), kLongForm}, Held{4, Form(996), kShortForm}}) {
        Remember(cache, h.value, h.form, h.size);
        ASSERT_EQ(Lookup(cache, h.value), Known::Found);
        EXPECT_TRUE(FoundTheForm(h)) << h.value;
    }
}

// Ids enough that their slots would pass the budget if each held its form, but not if each
// held only where it is: nothing starts over, every answer stays true, and the values whose
// forms are kept where they are stay known.
TEST_F(ReadCacheTest, ACacheShortOfBudgetForTheFormsKeepsWhereTheyAre) {
    constexpr size_t kBudget = 256 << 10;
    constexpr int32_t kValues = 6000;  // 192 KiB of slots at 32 bytes, 48 KiB at 8
    ReadCache cache(kBudget);
    std::vector<Held> held;
    for (int32_t v = 0; v < kValues; ++v) {
        const auto i = static_cast<size_t>(v);
        held.push_back({v, v % 7 == 0 ? nullptr : Form(i), v % 3 == 0 ? kLongForm : kShortForm});
        Remember(cache, held.back().value, held.back().form, held.back().size);
    }
    int32_t known = 0;
    for (const Held& h : held) {
        const Known answer = Lookup(cache, h.value);
        if (answer == Known::No) {
            EXPECT_EQ(h.size, kShortForm) << h.value << ": a form kept where it is was lost";
            continue;
        }
        ++known;
        if (h.form == nullptr) {
            EXPECT_EQ(answer, Known::Missing) << h.value;
        } else {
            ASSERT_EQ(answer, Known::Found) << h.value;
            EXPECT_TRUE(FoundTheForm(h)) << h.value;
        }
    }
    EXPECT_GE(known, kValues / 3);
    EXPECT_EQ(Lookup(cache, kValues - 2), Known::Found) << "the newest short form";
}

TEST_F(ReadCacheTest, AnotherSnapshotKnowsNothingOfTheLast) {
    ReadCache cache(size_t{1} << 20);
    Remember(cache, 5, Form(5), kShortForm, 1);
    Remember(cache, 1 << 30, Form(6), kLongForm, 1);
    EXPECT_EQ(Lookup(cache, 5, 2), Known::No);
    EXPECT_EQ(Lookup(cache, 1 << 30, 2), Known::No);
    Remember(cache, 7, Form(7), kLongForm, 2);
    EXPECT_EQ(Lookup(cache, 5, 2), Known::No);
    EXPECT_EQ(Lookup(cache, 1 << 30, 2), Known::No);
    EXPECT_EQ(Lookup(cache, 7, 2), Known::Found);
    EXPECT_EQ(Lookup(cache, 7, 1), Known::No);
}

// Remembers values until the first one is forgotten: within the budget that takes many
// values, and the newest is always known. Both ways of holding a value count; the forms are
// long, so that no value is forgotten for its form alone.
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
            Remember(cache, value(remembered), Form(static_cast<size_t>(remembered)));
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

// One key's values remembered past the budget while another key holds a few: the other key
// keeps all of its values, the newest value is always known, and each time the cache is full
// one key's entries go, after at least the values of a first hash table.
TEST_F(ReadCacheTest, AFullCacheLetsOneKeysEntriesGo) {
    constexpr size_t kBudget = 64 << 10;
    constexpr int32_t kFew = 100;
    constexpr int32_t kMany = 20000;  // hashed, about 20 times what the budget holds
    ReadCache cache(kBudget);
    for (int32_t v = 0; v < kFew; ++v) {
        Remember(cache, v, Form(static_cast<size_t>(v)), kLongForm, 1, kOtherKey);
    }
    const uint64_t dropsBefore = qlmdb::SpeedPaths().cacheDrops;
    for (int32_t n = 0; n < kMany; ++n) {
        const auto value = static_cast<int32_t>(static_cast<uint32_t>(n) * 2654435761u);
        const uint64_t drops = qlmdb::SpeedPaths().cacheDrops;
        Remember(cache, value, Form(static_cast<size_t>(n)));
        ASSERT_LE(qlmdb::SpeedPaths().cacheDrops - drops, 1u) << n;
        ASSERT_EQ(Lookup(cache, value), Known::Found) << n;
    }
    const uint64_t drops = qlmdb::SpeedPaths().cacheDrops - dropsBefore;
    EXPECT_GE(drops, 10u) << "the budget was never reached";
    // A first hash table holds 128 values before it doubles: no drop comes sooner.
    EXPECT_LE(drops, uint64_t{kMany} / 128);
    for (int32_t v = 0; v < kFew; ++v) {
        ASSERT_EQ(Lookup(cache, v, 1, kOtherKey), Known::Found) << v;
    }
}

// A prefetch loads a place only where the key holds values of that snapshot: by id or hashed.
TEST_F(ReadCacheTest, APrefetchLoadsOnlyAPlaceOfTheSnapshotsValues) {
    ReadCache cache(size_t{1} << 20);
    Remember(cache, 5, Form(5), kShortForm, 1);
    Remember(cache, 1 << 30, Form(6), kLongForm, 1);
    struct Case {
        int32_t value;
        uint64_t snapshot;
        int16_t key;
        bool loads;
    };
    const Case cases[] = {{5, 1, kKey, true},
                          {6, 1, kKey, true},
                          {1 << 30, 1, kKey, true},
                          {(1 << 30) + 1, 1, kKey, true},
                          {5, 2, kKey, false},
                          {5, 1, kOtherKey, false},
                          {5, 1, ReadCache::kKeySlots, false}};
    for (const Case& c : cases) {
        const uint64_t before = qlmdb::SpeedPaths().cachePrefetches;
        cache.Prefetch(c.key, reinterpret_cast<const uint8_t*>(&c.value), sizeof c.value,
                       c.snapshot);
        EXPECT_EQ(qlmdb::SpeedPaths().cachePrefetches - before, c.loads ? 1u : 0u)
            << c.value << " in snapshot " << c.snapshot << " of key " << c.key;
    }
    EXPECT_EQ(Lookup(cache, 5), Known::Found);  // a hint: the answers stay
    EXPECT_EQ(Lookup(cache, 6), Known::No);
}

// A key's records expanded into an array by id: each id answers its record; one without a
// record is unknown until the array holds every record of the snapshot, then has none; a
// key whose forms its slots hold, an array past the budget and ids too sparse keep none.
class ExpandedRecordsTest : public ReadCacheTest {
  protected:
    static constexpr size_t kRecordLength = 100;
    static constexpr int32_t kLast = 2000;

    bool Hold(ReadCache& cache, int32_t last, size_t values, uint64_t snapshot = 1) {
        return cache.HoldExpanded(kKey, reinterpret_cast<const uint8_t*>(&last), sizeof last,
                                  snapshot, values, kRecordLength);
    }
    // Random bytes as in Form, with room for a record at every value.
    const uint8_t* RecordOf(int32_t value) {
        return &forms[static_cast<size_t>(value) % (forms.size() - kRecordLength)];
    }
    bool RememberRecord(ReadCache& cache, int32_t value) {
        return cache.RememberExpanded(kKey, reinterpret_cast<const uint8_t*>(&value),
                                      sizeof value, RecordOf(value));
    }
    bool FoundTheRecord(int32_t value) {
        const uint8_t* record = RecordOf(value);
        return found != nullptr && std::equal(record, record + kRecordLength, found);
    }
};

TEST_F(ExpandedRecordsTest, EveryIdGivesItsRecordAndTheOthersNoneOnceAllAreIn) {
    ReadCache cache(size_t{1} << 20);
    ASSERT_TRUE(Hold(cache, kLast, kLast / 2));
    for (int32_t v = 0; v <= kLast; v += 2) {
        ASSERT_TRUE(RememberRecord(cache, v)) << v;
    }
    EXPECT_FALSE(RememberRecord(cache, kLast + 1)) << "past the array";
    EXPECT_EQ(Lookup(cache, 1), Known::No) << "not all in yet";
    cache.HeldAll(kKey);
    EXPECT_EQ(cache.Count(kKey, 1), size_t{kLast / 2 + 1});
    for (int32_t v = 0; v <= kLast; v += 2) {
        ASSERT_EQ(Lookup(cache, v), Known::Expanded) << v;
        EXPECT_TRUE(FoundTheRecord(v)) << v;
    }
    for (int32_t v : {1, kLast - 1, kLast + 1, -1, 1 << 30}) {
        EXPECT_EQ(Lookup(cache, v), Known::Missing) << v;
    }
    Remember(cache, 1, Form(1));  // what a walk holds, a find does not change
    EXPECT_EQ(Lookup(cache, 1), Known::Missing);
    EXPECT_EQ(Lookup(cache, 2, 2), Known::No) << "another snapshot";
    const int32_t two = 2;
    const uint64_t before = qlmdb::SpeedPaths().cachePrefetches;
    cache.Prefetch(kKey, reinterpret_cast<const uint8_t*>(&two), sizeof two, 1);
    EXPECT_EQ(qlmdb::SpeedPaths().cachePrefetches - before, 1u);
    cache.Forget(kKey);
    EXPECT_EQ(Lookup(cache, 2), Known::No);
}

TEST_F(ExpandedRecordsTest, OnlyWhereTheSlotsCannotHoldTheFormsAndTheBudgetHasRoom) {
    {
        ReadCache cache(size_t{1} << 20);
        Remember(cache, 3, Form(3), kShortForm);
        EXPECT_FALSE(Hold(cache, kLast, kLast));
        EXPECT_EQ(Lookup(cache, 3), Known::Found) << "its entries stay";
    }
    struct Case {
        const char* what;
        size_t budget;
        int32_t last;
        size_t values;
    };
    for (const Case& c : {Case{"past the budget", (kLast + 1) * kRecordLength, kLast, kLast},
                          Case{"too sparse", size_t{64} << 20, 1 << 20, kLast},
                          Case{"off", 0, kLast, kLast}}) {
        ReadCache cache(c.budget);
        Remember(cache, 3, Form(3));
        EXPECT_FALSE(Hold(cache, c.last, c.values)) << c.what;
        EXPECT_EQ(Lookup(cache, 3), Known::No) << c.what;
    }
}

// A full cache lets the array go like any key's entries: here the first entry of another key
// finds no room beside it.
TEST_F(ExpandedRecordsTest, AFullCacheLetsTheArrayGo) {
    ReadCache cache((kLast + 1) * (kRecordLength + 1) + 1024);
    ASSERT_TRUE(Hold(cache, kLast, kLast));
    ASSERT_TRUE(RememberRecord(cache, 5));
    cache.HeldAll(kKey);
    ASSERT_EQ(Lookup(cache, 5), Known::Expanded);
    const uint64_t drops = qlmdb::SpeedPaths().cacheDrops;
    Remember(cache, 0, Form(0), kLongForm, 1, kOtherKey);
    EXPECT_EQ(qlmdb::SpeedPaths().cacheDrops - drops, 1u);
    EXPECT_EQ(Lookup(cache, 0, 1, kOtherKey), Known::Found);
    EXPECT_EQ(Lookup(cache, 5), Known::No);
}

// Off: nothing is kept, and a find's answer costs no work of the cache's.
TEST_F(ReadCacheTest, ABudgetOfNothingKeepsNothing) {
    const qlmdb::SpeedPathCounts before = qlmdb::SpeedPaths();
    ReadCache cache(0);
    for (int32_t v = 0; v < 1000; ++v) {
        Remember(cache, v, Form(static_cast<size_t>(v)), v % 2 == 0 ? kShortForm : kLongForm);
    }
    Remember(cache, 1 << 30, Form(2));
    EXPECT_EQ(Lookup(cache, 1), Known::No);
    EXPECT_EQ(Lookup(cache, 1 << 30), Known::No);
    const int32_t one = 1;
    cache.Prefetch(kKey, reinterpret_cast<const uint8_t*>(&one), sizeof one, 1);
    const qlmdb::SpeedPathCounts after = qlmdb::SpeedPaths();
    EXPECT_EQ(after.cacheFills, before.cacheFills);
    EXPECT_EQ(after.cacheDrops, before.cacheDrops);
    EXPECT_EQ(after.cacheHits, before.cacheHits);
    EXPECT_EQ(after.cachePrefetches, before.cachePrefetches);
}

}  // namespace

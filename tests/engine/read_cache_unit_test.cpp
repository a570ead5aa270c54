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

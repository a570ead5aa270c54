// The record locks on their own: a lock costs a system call only to the reads of records that
// share its count slot (its own first), never to reads of another table, and the counts that
// a holder which died left up are put down by the next reader that meets them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "lmdb/record_locks.h"
#include "qlmdb/speed_paths.h"
#include "tests/support/test_files.h"

namespace {

using qlmdb::internal::LockHintOf;
using qlmdb::internal::RecordLocks;

constexpr int16_t kPatients = 19;
constexpr int16_t kProviders = 6;
const std::string kTwo("\x80\x00\x00\x02", 4);
const std::string kThree("\x80\x00\x00\x03", 4);

uint64_t Asked() {
    return qlmdb::SpeedPaths().lockChecksAsked;
}

uint32_t HintOf(const RecordLocks& locks, int16_t table) {
    return locks.TableHints()[LockHintOf(table)].load();
}

// Takes the lock in a child process that ends without letting go of it, as a killed module.
void LockInAProcessThatDies(const std::string& file, int16_t table, const std::string& key) {
    const pid_t child = ::fork();
    if (child == 0) {
        const RecordLocks locks(file);
        ::_exit(locks.Acquire(table, key) >= 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(RecordLocks, ALockCostsASystemCallOnlyToTheReadsOfItsOwnRecord) {
    const daybrook::testing::TempFolder folder;
    const RecordLocks locks(folder / "records.lck");
    const int held = locks.Acquire(kPatients, kTwo);
    ASSERT_GE(held, 0);
    EXPECT_NE(HintOf(locks, kPatients), 0u);
    EXPECT_EQ(HintOf(locks, kProviders), 0u);
    struct Read {
        int16_t table;
        const std::string& key;
        bool locked;
        uint64_t asks;  // of the kernel, by this read
    };
    for (const Read& read : {Read{kPatients, kTwo, true, 1}, Read{kPatients, kThree, false, 0},
                             Read{kProviders, kTwo, false, 0}}) {
        SCOPED_TRACE(read.table);
        const uint64_t before = Asked();
        EXPECT_EQ(locks.IsLocked(read.table, read.key), read.locked);
        EXPECT_EQ(Asked() - before, read.asks);
    }
    EXPECT_EQ(locks.Acquire(kPatients, kTwo), -1);
    locks.Release(held);
    EXPECT_EQ(HintOf(locks, kPatients), 0u);
    const uint64_t before = Asked();
    EXPECT_FALSE(locks.IsLocked(kPatients, kTwo));
    EXPECT_EQ(Asked(), before);
}

TEST(RecordLocks, CountsLeftByADeadHolderArePutDownByTheNextReaderOrOpening) {
    for (const bool byReading : {true, false}) {
        SCOPED_TRACE(byReading ? "by reading" : "by opening");
        const daybrook::testing::TempFolder folder;
        const std::string file = folder / "records.lck";
        const RecordLocks reader(file);
        LockInAProcessThatDies(file, kPatients, kTwo);
        ASSERT_NE(HintOf(reader, kPatients), 0u);
        if (byReading) {
            EXPECT_FALSE(reader.IsLocked(kPatients, kTwo));
        } else {
            const RecordLocks opened(file);
        }
        EXPECT_EQ(HintOf(reader, kPatients), 0u);
        // A live holder's counts are not put down.
        const int held = reader.Acquire(kPatients, kThree);
        EXPECT_FALSE(reader.IsLocked(kPatients, kTwo));
        const RecordLocks opened(file);
        EXPECT_TRUE(reader.IsLocked(kPatients, kThree));
        EXPECT_NE(HintOf(reader, kPatients), 0u);
        reader.Release(held);
    }
}

}  // namespace

// Bracketing a commit in the word of the commits file (see CommitNews).
#include "commit_news.h"

#include <cassert>

namespace qlmdb::internal {
namespace {

// Ends a commit: one more ended, one fewer inside, in one step.
constexpr uint64_t kCommitEnded = (uint64_t{1} << 32) - 1;

}  // namespace

// Both steps are full barriers: the count goes up before the commit can be seen, and the
// commit is seen before the count comes down.
CommitNews::Commit::Commit(const CommitNews& news) : word_(news.file_.word()) {
    [[maybe_unused]] const uint64_t before = word_.fetch_add(1, std::memory_order_seq_cst);
    // The count of writers inside must not run into the count of commits ended.
    assert((before & kInCommitMask) != kInCommitMask);
}

CommitNews::Commit::~Commit() {
    [[maybe_unused]] const uint64_t before =
        word_.fetch_add(kCommitEnded, std::memory_order_seq_cst);
    // This commit was counted inside: until now no reader could take the word as settled.
    assert(!Settled(before));
}

}  // namespace qlmdb::internal

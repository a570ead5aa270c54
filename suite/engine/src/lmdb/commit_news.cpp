// Bracketing a commit in the word of the commits file (see CommitNews).
#include "commit_news.h"

namespace qlmdb::internal {
namespace {

// Ends a commit: one more ended, one fewer inside, in one step.
constexpr uint64_t kCommitEnded = (uint64_t{1} << 32) - 1;

}  // namespace

// Both steps are full barriers: the count goes up before the commit can be seen, and the
// commit is seen before the count comes down.
CommitNews::Commit::Commit(const CommitNews& news) : word_(news.file_.word()) {
    word_.fetch_add(1, std::memory_order_seq_cst);
}

CommitNews::Commit::~Commit() {
    word_.fetch_add(kCommitEnded, std::memory_order_seq_cst);
}

}  // namespace qlmdb::internal

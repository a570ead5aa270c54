// Tells the processes of one database folder, without a system call, whether a write was
// committed since they last looked: one word in the first page of the folder's commits file,
// mapped by each of them. Readers compare it with the word they saw when they took their
// snapshot; only while a writer is inside its commit do they look at the environment itself.
#ifndef QLMDB_COMMIT_NEWS_H
#define QLMDB_COMMIT_NEWS_H

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "shared_word.h"

namespace qlmdb::internal {

class CommitNews {
  public:
    // Opens (creating when missing) the commits file. Throws Error (Storage).
    explicit CommitNews(const std::filesystem::path& file) : file_(file) {}

    // The word (read through a Reader): its low half counts the writers inside a commit, its
    // high half the commits that ended. Two equal settled words, loaded before and after
    // something, mean that no commit ended in between and none was under way at the second
    // load. A writer that dies inside its commit leaves the word unsettled for good, which
    // costs readers time, never a commit.
    static bool Settled(uint64_t word) { return (word & kInCommitMask) == 0; }
    // Never a word that Settled accepts.
    static constexpr uint64_t kUnsettled = ~uint64_t{0};

    // What a reader keeps of the news: where the word is, so that a look costs one load.
    // Valid while the news lives.
    class Reader {
      public:
        explicit Reader(const CommitNews& news) : word_(&news.file_.word()) {}
        uint64_t Word() const { return word_->load(std::memory_order_acquire); }

      private:
        const std::atomic<uint64_t>* word_;
    };

    // Brackets one commit of a write transaction, from before mdb_txn_commit to after it,
    // whether it succeeded or failed.
    class Commit {
      public:
        explicit Commit(const CommitNews& news);
        ~Commit();
        Commit(const Commit&) = delete;
        Commit& operator=(const Commit&) = delete;

      private:
        std::atomic<uint64_t>& word_;
    };

  private:
    static constexpr uint64_t kInCommitMask = 0xFFFFFFFFu;
    SharedWord file_;
};

}  // namespace qlmdb::internal

#endif

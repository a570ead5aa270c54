// The SHA-256 of the report file as written, for the audit trail. The hashing runs on a
// thread of its own so that the walk never waits for it; the thread sees only the blocks
// handed to it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FileDigest {
  public:
    FileDigest();
    FileDigest(const FileDigest&) = delete;
    FileDigest& operator=(const FileDigest&) = delete;
    // Stops the thread; what was still queued is dropped.
    ~FileDigest();

    // Hands a copy of bytes to the hashing thread. Waits only while kQueuedBlocks blocks are
    // still unhashed, so the memory held stays bounded.
    void Add(const char* bytes, std::size_t size);
    // Waits until every byte handed over is hashed and returns the digest as 64 lowercase hex
    // digits; empty when the hash library failed. Nothing may be added afterwards.
    std::string FinishHex();

  private:
    void HashBlocks();

    static constexpr std::size_t kQueuedBlocks = 16;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> queued_;
    std::vector<std::vector<char>> spare_;  // hashed blocks, reused for the next copies
    bool finishing_ = false;
    bool stopping_ = false;
    bool done_ = false;
    std::string hex_;
    std::thread thread_;  // last: it starts once everything above is ready
};

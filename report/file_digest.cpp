// The report file's SHA-256, hashed block by block on a thread of its own. OpenSSL's
// SHA-256 takes about half the CPU of libsodium's portable one on this machine class.
#include "report/file_digest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

// Add queues blocks, HashBlocks takes them in the order they came, and FinishHex waits for the
// result; mutex_ guards the queue, the spare blocks and the flags. One condition variable signals
// room, work and completion alike, hence notify_all and a predicate on each wait.
FileDigest::FileDigest() : thread_([this] { HashBlocks(); }) {}

FileDigest::~FileDigest() {
    {
        // The lock ends with this inner block: joining while holding it would deadlock, as the
        // thread needs the mutex to see stopping_.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FileDigest::Add(const char* bytes, std::size_t size) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queued_.size() < kQueuedBlocks; });
    std::vector<char> block;
    // A reused block keeps its capacity, so assign allocates only when size exceeds it.
    if (!spare_.empty()) {
        block = std::move(spare_.back());
        spare_.pop_back();
    }
    block.assign(bytes, bytes + size);
    queued_.push_back(std::move(block));
    lock.unlock();
    changed_.notify_all();
}

std::string FileDigest::FinishHex() {
    std::unique_lock lock(mutex_);
    finishing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return done_; });
    return hex_;
}

void FileDigest::HashBlocks() {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    // When this setup fails, blocks are still taken and recycled, so Add does not wait forever and
    // FinishHex returns an empty text.
    const bool ready = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || finishing_ || !queued_.empty(); });
        if (stopping_) {
            return;
        }
        if (queued_.empty()) {  // finishing, and everything handed over is hashed
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int size = 0;
            if (ready && EVP_DigestFinal_ex(context.get(), digest, &size) == 1) {
                for (unsigned int i = 0; i < size; ++i) {
                    char pair[3];
                    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
                    hex_ += pair;
                }
            }
            done_ = true;
            changed_.notify_all();
            return;
        }
        std::vector<char> block = std::move(queued_.front());
        queued_.pop_front();
        changed_.notify_all();
        // Hashing runs unlocked so that Add can queue the next block meanwhile; the block belongs
        // to this thread alone until it joins spare_.
        lock.unlock();
        if (ready) {
            EVP_DigestUpdate(context.get(), block.data(), block.size());
        }
        lock.lock();
        spare_.push_back(std::move(block));
    }
}

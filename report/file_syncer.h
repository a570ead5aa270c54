// Makes a file durable while it grows, on a thread of its own: a disk that caches writes
// flushes at each sync everything it got since the last one, so a file synced as it grows
// closes with a short sync of its last part instead of a long one of all of it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class FileSyncer {
  public:
    // Syncs fd, which stays open while the syncer lives, on request.
    explicit FileSyncer(int fd);
    FileSyncer(const FileSyncer&) = delete;
    FileSyncer& operator=(const FileSyncer&) = delete;
    // Waits for a sync under way; a request not yet taken up is dropped (the close syncs).
    ~FileSyncer();

    // Asks for a sync of what has been written so far; requests made while a sync is under
    // way are served by one more.
    void Request();
    // Ends the thread as the destructor does and says whether every sync it made succeeded:
    // once one failed, the file may not hold what was written, and a later sync of the same
    // file need not say so again.
    bool Stop();
    // The syncs made so far, failed or not.
    int Syncs() const { return syncs_.load(); }

  private:
    void SyncOnRequest();

    const int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool requested_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    std::atomic<int> syncs_{0};
    std::thread thread_;  // last: it starts once everything above is ready
};

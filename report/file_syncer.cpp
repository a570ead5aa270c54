// A file synced as it grows (file_syncer.h).
#include "report/file_syncer.h"

#include <unistd.h>

// Runs fdatasync on a thread of its own: Request sets a flag and wakes it, Stop ends and joins it.
FileSyncer::FileSyncer(int fd) : fd_(fd), thread_([this] { SyncOnRequest(); }) {}

FileSyncer::~FileSyncer() {
    Stop();
}

void FileSyncer::Request() {
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
    }
    changed_.notify_one();
}

bool FileSyncer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    // Already joined when the destructor follows an explicit Stop.
    if (thread_.joinable()) {
        thread_.join();
    }
    return !failed_;
}

void FileSyncer::SyncOnRequest() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || requested_; });
        if (stopping_) {
            return;
        }
        // Cleared before the sync, so that a request arriving during it causes another.
        requested_ = false;
        lock.unlock();
        const bool synced = ::fdatasync(fd_) == 0;
        lock.lock();
        failed_ = failed_ || !synced;
        ++syncs_;
    }
}

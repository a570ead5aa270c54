// Measuring and dropping the map's resident pages: /proc/self/maps tells where the file is
// mapped, /proc/self/statm the file-backed resident pages (one read every kReadsPerCheck
// reads), and madvise lets them go.
#include "map_trim.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "file_mapping.h"

namespace qlmdb::internal {

MapTrim::MapTrim(int mappedFd, size_t capBytes, size_t slackBytes)
    : pageSize_(static_cast<size_t>(::sysconf(_SC_PAGESIZE))),
      capPages_(capBytes / pageSize_),
      slackPages_(slackBytes < capBytes ? slackBytes / pageSize_ : capPages_) {
    Locate(mappedFd);
}

void MapTrim::Remapped(int mappedFd) {
    walkLow_ = UINTPTR_MAX;
    walkHigh_ = 0;
    lastGranule_ = 0;
    Locate(mappedFd);
}

void MapTrim::Locate(int mappedFd) {
    struct stat st {};
    map_ = nullptr;
    mapLength_ = 0;
    if (mappedFd < 0 || ::fstat(mappedFd, &st) != 0 || !FindMapping(st, map_, mapLength_)) {
        if (statm_ >= 0) {
            ::close(statm_);  // nothing to trim
            statm_ = -1;
        }
        return;
    }
    if (statm_ < 0) {
        statm_ = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    }
    startPages_ = FilePages();
}

MapTrim::~MapTrim() {
    if (statm_ >= 0) {
        ::close(statm_);
    }
}

size_t MapTrim::FilePages() const {
    if (statm_ < 0) {
        return 0;
    }
    // "size resident shared text lib data dt": shared is the file-backed resident pages.
    char text[128];
    const ssize_t n = ::pread(statm_, text, sizeof text - 1, 0);
    if (n <= 0) {
        return 0;
    }
    text[n] = '\0';
    char* at = text;
    for (int field = 0; field < 2; ++field) {
        std::strtoull(at, &at, 10);
    }
    return static_cast<size_t>(std::strtoull(at, nullptr, 10));
}

bool MapTrim::NoteNewPage(uintptr_t at) {
    lastGranule_ = at >> kGranuleShift;
    walkLow_ = at < walkLow_ ? at : walkLow_;
    walkHigh_ = at > walkHigh_ ? at : walkHigh_;
    return Count(kReadsPerPage);
}

bool MapTrim::Drop(uintptr_t from, uintptr_t to) {
    const auto base = reinterpret_cast<uintptr_t>(map_);
    from = from / pageSize_ * pageSize_;
    to = (to + pageSize_ - 1) / pageSize_ * pageSize_;
    if (from < base || to <= from) {
        return false;
    }
    return ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0;
}

bool MapTrim::Check(size_t usedBytes) {
    if (statm_ < 0 || FilePages() <= startPages_ + capPages_) {
        return false;
    }
    const auto base = reinterpret_cast<uintptr_t>(map_);
    const uintptr_t end = base + (usedBytes < mapLength_ ? usedBytes : mapLength_);
    const bool walked = walkLow_ <= walkHigh_;
    if (walked && (walkLow_ < base || walkHigh_ >= base + mapLength_)) {
        // A record outside the map found at the start: the map moved, so these pages may
        // be something else now. Never trim again.
        ::close(statm_);
        statm_ = -1;
        return false;
    }
    bool dropped = false;
    if (walked && walkHigh_ < end) {
        // The walked span first: the pages that lookups come back to stay.
        dropped = Drop(walkLow_, walkHigh_ + 1);
    }
    walkLow_ = UINTPTR_MAX;
    walkHigh_ = 0;
    lastGranule_ = 0;
    if (FilePages() > startPages_ + capPages_ - slackPages_) {
        dropped = Drop(base, end) || dropped;
        // None of the map is resident now: what is left belongs to other files (another
        // map of this process, say), and the cap counts from there on.
        startPages_ = FilePages();
    }
    return dropped;
}

}  // namespace qlmdb::internal

// Measuring the map's resident pages and dropping the walked ones: /proc/self/maps tells where
// the file is mapped, /proc/self/statm the file-backed resident pages (one read every
// kReadsPerCheck reads), and madvise lets them go.
#include "map_trim.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <utility>

#include "file_mapping.h"
#include "speed_counters.h"

namespace qlmdb::internal {

MapTrim::MapTrim(int mappedFd, size_t capBytes)
    : pageSize_(static_cast<size_t>(::sysconf(_SC_PAGESIZE))), capPages_(capBytes / pageSize_) {
    Locate(mappedFd);
}

void MapTrim::Remapped(int mappedFd) {
    walkedCount_ = 0;
    lastGranule_ = 0;
    Locate(mappedFd);
}

void MapTrim::Locate(int mappedFd) {
    struct stat st {};
    char* start = nullptr;
    size_t length = 0;
    mapStart_ = mapEnd_ = 0;
    if (mappedFd < 0 || ::fstat(mappedFd, &st) != 0 || !FindMapping(st, start, length)) {
        if (statm_ >= 0) {
            ::close(statm_);  // nothing to trim
            statm_ = -1;
        }
        return;
    }
    mapStart_ = reinterpret_cast<uintptr_t>(start);
    mapEnd_ = mapStart_ + length;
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
    if (walkedCount_ < walked_.size()) {
        walked_[walkedCount_++] = lastGranule_;
    }
    return Count(kReadsPerPage);
}

bool MapTrim::DropWalked(size_t count) {
    // A fault on a file map also maps the cached pages of its aligned window (the kernel's
    // fault-around), so a walked page brings its window's neighbours along: let go of the
    // whole window, or those would pile up.
    const auto first = walked_.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(count);
    for (auto at = first; at != last; ++at) {
        *at >>= kWindowShift - kGranuleShift;
    }
    std::sort(first, last);
    bool dropped = false;
    for (auto run = first; run != last;) {
        auto end = run + 1;
        while (end != last && *end <= *(end - 1) + 1) {
            ++end;
        }
        const uintptr_t from = std::max(*run << kWindowShift, mapStart_);
        const uintptr_t to = std::min((*(end - 1) + 1) << kWindowShift, mapEnd_);
        // Only the read-only map's own pages: what it drops reads the same from the file.
        assert(mapStart_ <= from && from < to && to <= mapEnd_);
        dropped =
            ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0 || dropped;
        run = end;
    }
    return dropped;
}

bool MapTrim::Check() {
    const size_t noted = std::exchange(walkedCount_, 0);
    lastGranule_ = 0;
    if (statm_ < 0 || noted == 0 || FilePages() <= startPages_ + capPages_) {
        return false;
    }
    for (size_t i = 0; i < noted; ++i) {
        const uintptr_t at = walked_[i] << kGranuleShift;
        if (at < mapStart_ || at >= mapEnd_) {
            // A record outside the map found at the start: the map moved, so these pages
            // may be something else now. Never trim again.
            ::close(statm_);
            statm_ = -1;
            return false;
        }
    }
    const bool dropped = DropWalked(noted);
    if (dropped) {
        Bump(g_speed.mapTrims);
    }
    return dropped;
}

}  // namespace qlmdb::internal

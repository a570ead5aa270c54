// Keeps the database map's share of the process's resident memory bounded: the pages of the
// map that a long walk has touched count as the process's own until they are let go.
#ifndef QLMDB_MAP_TRIM_H
#define QLMDB_MAP_TRIM_H

#include <cstddef>
#include <cstdint>

namespace qlmdb::internal {

class MapTrim {
  public:
    // Trims the process's shared, read-only map of the file open as `mappedFd` once the
    // process's file-backed resident memory is more than `capBytes` over what it is without
    // the map's pages (at the start, and after each whole trim): first the part of the map
    // that sets walked since the last trim, then the whole map when that leaves less than
    // `slackBytes` below the cap. A working set under the cap is never trimmed. Does
    // nothing when the map cannot be found.
    MapTrim(int mappedFd, size_t capBytes, size_t slackBytes);
    ~MapTrim();
    MapTrim(const MapTrim&) = delete;
    MapTrim& operator=(const MapTrim&) = delete;

    // Notes a record that a set delivered from the map: a walk reads it once, so its page is
    // the first to let go. Only a record on another page than the one noted last changes
    // anything, and it counts as kReadsPerPage reads. Returns true when a Check is due.
    bool NoteWalked(const void* record) {
        const auto at = reinterpret_cast<uintptr_t>(record);
        if (at >> kGranuleShift == lastGranule_) [[likely]] {
            return false;
        }
        return NoteNewPage(at);
    }

    // The map moved (it grew): finds it again, and measures from here as at the start.
    void Remapped(int mappedFd);

    // Counts one read; true once every kReadsPerCheck reads, when the caller should Check.
    bool Due() { return Count(1); }

    // Measures, and drops pages of the first `usedBytes` of the map when over budget. The
    // data stays in the file and the page cache and the next touch maps it again, so
    // pointers into the map stay valid. Returns true when it dropped some.
    bool Check(size_t usedBytes);

  private:
    static constexpr uint32_t kReadsPerCheck = 4096;
    // A walk's new page weighs as much as this many reads: a check for about every MB walked.
    static constexpr uint32_t kReadsPerPage = 16;
    // Records are told apart by 4 KiB granule, the smallest page there is: on larger pages a
    // walk just notes more often.
    static constexpr unsigned kGranuleShift = 12;

    bool NoteNewPage(uintptr_t at);
    bool Count(uint32_t reads) {
        reads_ += reads;
        if (reads_ < kReadsPerCheck) [[likely]] {
            return false;
        }
        reads_ = 0;
        return true;
    }

    void Locate(int mappedFd);
    bool Drop(uintptr_t from, uintptr_t to);
    // The process's file-backed resident pages; 0 when unknown.
    size_t FilePages() const;

    int statm_ = -1;
    char* map_ = nullptr;
    size_t mapLength_ = 0;
    size_t pageSize_;
    size_t capPages_;
    size_t slackPages_;
    size_t startPages_ = 0;  // file-backed pages besides the map's
    uintptr_t walkLow_ = UINTPTR_MAX;
    uintptr_t walkHigh_ = 0;
    uintptr_t lastGranule_ = 0;  // of the record noted last
    uint32_t reads_ = 0;
};

}  // namespace qlmdb::internal

#endif

// Lets go of the database map's pages that set walks leave behind them, so that a long walk
// does not pile up resident pages; the pages that lookups come back to stay mapped.
#ifndef QLMDB_MAP_TRIM_H
#define QLMDB_MAP_TRIM_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace qlmdb::internal {

class MapTrim {
  public:
    // Trims the process's shared, read-only map of the file open as `mappedFd` while the
    // process's file-backed resident memory is more than `capBytes` over what it is without
    // the map's pages: only the pages that sets walked since the last check, never a page
    // that only finds read. A working set under the cap is never trimmed. Does nothing when
    // the map cannot be found.
    MapTrim(int mappedFd, size_t capBytes);
    ~MapTrim();
    MapTrim(const MapTrim&) = delete;
    MapTrim& operator=(const MapTrim&) = delete;

    // Notes a record that a set delivered from the map: a walk reads it once, so its page is
    // one to let go. Only a record on another page than the one noted last changes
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

    // Measures, and drops the walked pages when over budget; forgets them either way. The
    // data stays in the file and the page cache and the next touch maps it again, so
    // pointers into the map stay valid. Returns true when it dropped some.
    bool Check();

  private:
    static constexpr uint32_t kReadsPerCheck = 4096;
    // A walk's new page weighs as much as this many reads: a check for about every MB walked.
    static constexpr uint32_t kReadsPerPage = 16;
    // Records are told apart by 4 KiB granule, the smallest page there is: on larger pages a
    // walk just notes more often.
    static constexpr unsigned kGranuleShift = 12;
    // What a walked page's fault maps with it: the kernel's default fault-around window.
    static constexpr unsigned kWindowShift = 16;
    // A check is due before more granules than this are noted.
    static constexpr size_t kMaxWalked = kReadsPerCheck / kReadsPerPage;

    bool NoteNewPage(uintptr_t at);
    bool Count(uint32_t reads) {
        reads_ += reads;
        if (reads_ < kReadsPerCheck) [[likely]] {
            return false;
        }
        reads_ = 0;
        return true;
    }

    // Finds the map of the file open as `mappedFd`; without one there is nothing to trim.
    void Locate(int mappedFd);
    // Drops the first `count` noted granules' windows, runs of neighbours in one call each.
    bool DropWalked(size_t count);
    // The process's file-backed resident pages; 0 when unknown.
    size_t FilePages() const;

    int statm_ = -1;
    uintptr_t mapStart_ = 0;
    uintptr_t mapEnd_ = 0;
    size_t pageSize_;
    size_t capPages_;
    size_t startPages_ = 0;                       // file-backed pages besides the map's
    std::array<uintptr_t, kMaxWalked> walked_{};  // granules noted since the last check
    size_t walkedCount_ = 0;
    uintptr_t lastGranule_ = 0;  // of the record noted last
    uint32_t reads_ = 0;
};

}  // namespace qlmdb::internal

#endif

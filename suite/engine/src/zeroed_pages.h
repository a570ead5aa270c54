// Zeroed memory for the read cache's arrays, mapped apart so that it can be given back in
// part. A large one is mapped on 2 MiB pages where the kernel allows (transparent huge pages
// on madvise): a lookup at a random place in a few MiB then costs a cache miss, not a TLB
// miss and a page walk as well.
#ifndef QLMDB_ZEROED_PAGES_H
#define QLMDB_ZEROED_PAGES_H

#include <cstddef>
#include <cstdint>

namespace qlmdb::internal {

class ZeroedPages {
  public:
    ZeroedPages() = default;
    // `bytes` zeroed bytes, page-aligned; empty (data() null) when the memory is not there.
    // On small pages only when `huge` is false: a huge page is all there once touched.
    explicit ZeroedPages(size_t bytes, bool huge = true);
    ~ZeroedPages();
    ZeroedPages(ZeroedPages&& other) noexcept;
    ZeroedPages& operator=(ZeroedPages&& other) noexcept;
    ZeroedPages(const ZeroedPages&) = delete;
    ZeroedPages& operator=(const ZeroedPages&) = delete;

    uint8_t* data() const { return data_; }
    // Gives back the pages past the first `bytes` (no more than it holds).
    void ShrinkTo(size_t bytes);

  private:
    void Release();

    uint8_t* data_ = nullptr;
    size_t mapped_ = 0;  // bytes mapped at data_
};

}  // namespace qlmdb::internal

#endif

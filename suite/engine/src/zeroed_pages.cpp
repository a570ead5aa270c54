// Anonymous private maps for zeroed memory: fresh pages come zeroed from the kernel, so a
// large array costs no fill, and munmap gives back exactly the pages a shrink no longer keeps.
#include "zeroed_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

namespace qlmdb::internal {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

size_t PageSize() {
    static const auto size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

ZeroedPages::ZeroedPages(size_t bytes, bool huge) {
    if (bytes == 0) {
        return;
    }
    huge = huge && bytes >= kHugePage;
    const size_t length = RoundUp(bytes, huge ? kHugePage : PageSize());
    // A huge one is mapped a huge page longer, then cut to a range that starts on a huge
    // page's boundary: only an aligned range can be backed by huge pages.
    const size_t extra = huge ? kHugePage : 0;
    void* mapped =
        mmap(nullptr, length + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return;
    }
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = huge ? RoundUp(start, kHugePage) : start;
    if (aligned != start) {
        munmap(mapped, aligned - start);
    }
    if (const size_t tail = start + extra - aligned; tail != 0) {
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    }
    data_ = reinterpret_cast<uint8_t*>(aligned);
    mapped_ = length;
    if (huge) {
        madvise(data_, length, MADV_HUGEPAGE);  // a hint: small pages serve as well, slower
    }
}

ZeroedPages::~ZeroedPages() { Release(); }

ZeroedPages::ZeroedPages(ZeroedPages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), mapped_(std::exchange(other.mapped_, 0)) {}

ZeroedPages& ZeroedPages::operator=(ZeroedPages&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void ZeroedPages::ShrinkTo(size_t bytes) {
    const size_t kept = RoundUp(bytes, PageSize());
    if (kept >= mapped_) {
        return;
    }
    munmap(data_ + kept, mapped_ - kept);
    mapped_ = kept;
    if (kept == 0) {
        data_ = nullptr;
    }
}

void ZeroedPages::Release() {
    if (data_ != nullptr) {
        munmap(data_, mapped_);
    }
    data_ = nullptr;
    mapped_ = 0;
}

}  // namespace qlmdb::internal

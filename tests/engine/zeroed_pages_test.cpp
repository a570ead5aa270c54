// The read cache's memory on its own: zeroed, writable to its last byte, a large block on a
// huge page's boundary (or no huge page could back it), and what a shrink keeps unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "zeroed_pages.h"

namespace {

using qlmdb::internal::ZeroedPages;

constexpr size_t kHugePage = size_t{2} << 20;

TEST(ZeroedPages, GivesZeroedBytesAndKeepsWhatAShrinkLeaves) {
    for (const size_t bytes : {size_t{1}, size_t{16} << 10, kHugePage, 2 * kHugePage + 1}) {
        ZeroedPages pages(bytes);
        ASSERT_NE(pages.data(), nullptr) << bytes;
        uint8_t* data = pages.data();
        EXPECT_TRUE(std::all_of(data, data + bytes, [](uint8_t b) { return b == 0; })) << bytes;
        if (bytes >= kHugePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % kHugePage, 0u) << bytes;
        }
        for (size_t i = 0; i < bytes; ++i) {
            data[i] = static_cast<uint8_t>(i * 31 + 7);
        }
        const size_t kept = bytes / 4;
        pages.ShrinkTo(kept);
        for (size_t i = 0; i < kept; ++i) {
            ASSERT_EQ(data[i], static_cast<uint8_t>(i * 31 + 7)) << bytes << " at " << i;
        }
        ZeroedPages moved = std::move(pages);
        EXPECT_EQ(pages.data(), nullptr);
        EXPECT_EQ(moved.data(), kept == 0 ? nullptr : data);
    }
    EXPECT_EQ(ZeroedPages(0).data(), nullptr);
}

}  // namespace

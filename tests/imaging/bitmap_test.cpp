// Bitmap ownership: a move leaves the source empty, never a size without storage.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "imaging/bitmap.h"

namespace virmeya {
namespace {

TEST(Bitmap, BigBlocksAreRecycledAndPreparedBlocksServeTheNextBitmapOfTheirSize) {
  // A size no other test uses: the block `a` leaves is the only one of its size kept, and the next
  // bitmap of that size gets it back whole.
  const int w = 1237, h = 1601;
  const std::uint8_t* first = nullptr;
  {
    Bitmap a(w, h, kWhite);
    first = a.data();
    a.mapPages();  // maps, never writes
    EXPECT_EQ(a.pixel(w - 1, h - 1), kWhite);
  }
  Bitmap b = Bitmap::uninitialized(w, h);
  EXPECT_EQ(b.data(), first);
  Bitmap::prepareBlocks(w, h + 1, 1);
  Bitmap c(w, h + 1, Bgr{1, 2, 3});  // a prepared block holds no promise about its bytes
  EXPECT_EQ(c.pixel(5, h), (Bgr{1, 2, 3}));
  Bitmap small(10, 10, kWhite);  // small blocks go straight back to the allocator
  EXPECT_EQ(small.pixel(9, 9), kWhite);
}

// Whether every page of [p, p + bytes) is in memory, without touching it.
bool allPagesMapped(const std::uint8_t* p, std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> mapped((bytes + page - 1) / page);
  if (mincore(const_cast<std::uint8_t*>(p), bytes, mapped.data()) != 0) return false;
  return std::all_of(mapped.begin(), mapped.end(), [](unsigned char m) { return (m & 1) != 0; });
}

TEST(Bitmap, KeptMemoryServesABitmapOfAnySizeAlreadyMapped) {
  // Memory mapped for one size makes up a bitmap of another: its pages are there before any touch.
  Bitmap::prepareBlocks(1500, 1000, 2);
  const std::size_t kept = Bitmap::keptMemory();
  ASSERT_GE(kept, std::size_t{9} << 20);
  {
    Bitmap b = Bitmap::uninitialized(2000, 1100);  // 6.6 MB: 8 MiB of kept memory
    EXPECT_EQ(Bitmap::keptMemory(), kept - (std::size_t{8} << 20));
    EXPECT_TRUE(allPagesMapped(b.data(), b.byteCount()));
    // One range, written and read end to end.
    for (int y = 0; y < b.height(); ++y) std::memset(b.row(y), y & 0xff, static_cast<std::size_t>(b.stride()));
    EXPECT_EQ(b.pixel(0, 0), (Bgr{0, 0, 0}));
    EXPECT_EQ(b.pixel(1999, 1099), (Bgr{1099 & 0xff, 1099 & 0xff, 1099 & 0xff}));
  }
  EXPECT_EQ(Bitmap::keptMemory(), kept);  // freed, it is kept again
}

TEST(Bitmap, FreedMemoryBeyondWhatIsKeptGoesBackToTheSystem) {
  {
    // Never written, so these cost address space only.
    std::vector<Bitmap> big;
    for (int i = 0; i < 4; ++i) big.push_back(Bitmap::uninitialized(10000, 4000));  // 120 MB each
  }
  // Four pictures of a 24-megapixel photo (6000 × 4000, 35 huge pages each) stay, no more.
  EXPECT_EQ(Bitmap::keptMemory(), std::size_t{4} * 35 * (std::size_t{2} << 20));
}

TEST(Bitmap, BitmapsTakenAndFreedOnSeveralThreadsNeverShareMemory) {
  // Threads take blocks of different sizes while memory is mapped into the store: each fills its
  // own with its number and finds every byte still so before freeing it.
  constexpr int kThreads = 4, kRounds = 12;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  threads.emplace_back([] {
    for (int r = 0; r < kRounds; ++r) Bitmap::prepareBlocks(1000 + 100 * r, 1500, 2);
  });
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int r = 0; r < kRounds; ++r) {
        Bitmap b = Bitmap::uninitialized(1200 + 350 * ((r + t) % 5), 1100 + 90 * t);
        const auto mark = static_cast<std::uint8_t>(t + 1);
        std::memset(b.data(), mark, b.byteCount());
        std::this_thread::yield();
        const std::uint8_t* begin = b.data();
        const std::uint8_t* end = begin + b.byteCount();
        if (std::find_if(begin, end, [mark](std::uint8_t v) { return v != mark; }) != end) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  EXPECT_LE(Bitmap::keptMemory(), std::size_t{4} * 35 * (std::size_t{2} << 20));
}

TEST(Bitmap, AMovedFromBitmapIsEmpty) {
  Bitmap a(4, 3, rgb(1, 2, 3));
  a.addAlpha(7);
  Bitmap b(std::move(a));
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): the state after a move is the point
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_FALSE(a.hasAlpha());
  EXPECT_EQ(b.width(), 4);
  EXPECT_EQ(b.pixel(3, 2), rgb(1, 2, 3));
  EXPECT_EQ(b.alphaRow(2)[3], 7);

  Bitmap c(2, 2);
  c = std::move(b);
  EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(b.byteCount(), 0u);
  EXPECT_EQ(c.height(), 3);
  // An emptied bitmap takes a copy into fresh storage.
  b.assign(c);
  EXPECT_TRUE(b.samePixels(c));
}

}  // namespace
}  // namespace virmeya

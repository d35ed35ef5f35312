// Bitmap ownership: a move leaves the source empty, never a size without storage.
#include <gtest/gtest.h>

#include <utility>

#include "imaging/bitmap.h"

namespace virmeya {
namespace {

TEST(Bitmap, BigBlocksAreRecycledAndPreparedBlocksServeTheNextBitmapOfTheirSize) {
  // A size no other test uses, so the recycler holds none of it yet.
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

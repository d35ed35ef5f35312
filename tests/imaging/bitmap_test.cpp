// Bitmap ownership: a move leaves the source empty, never a size without storage.
#include <gtest/gtest.h>

#include <utility>

#include "imaging/bitmap.h"

namespace virmeya {
namespace {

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

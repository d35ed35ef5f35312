// WebP: lossless pictures come back exactly (transparency too), lossy ones closely and smaller at a
// lower quality, a cut file keeps its decoded top, and what WebP cannot hold is refused in words.
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "codecs/test_pictures.h"
#include "imaging/codecs/codec_internal.h"
#include "imaging/codecs/codecs.h"
#include "imaging/errors.h"

namespace virmeya {
namespace {

using Bytes = std::vector<std::uint8_t>;

// WebP bytes, lossy or lossless at the given quality, through the same encodePicture entry the
// other formats use.
Bytes webp(const Bitmap& picture, int quality, bool lossless) {
  WriteOptions options;
  options.webp = WebpOptions{quality, lossless};
  return encodePicture(picture, PictureFormat::Webp, options);
}

TEST(WebpRoundTrip, LosslessComesBackExactly) {
  // Without and with alpha, over the sizes the other lossless formats are tested at; alpha must
  // come back exact as well.
  for (const bool alpha : {false, true}) {
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{37, 11}, std::pair{130, 5}}) {
      const Bitmap original = testing::gradientPicture(w, h, alpha);
      const Bytes bytes = webp(original, 80, true);
      const DecodedPicture back = decodePicture(bytes.data(), bytes.size());
      EXPECT_EQ(back.format, PictureFormat::Webp);
      EXPECT_FALSE(back.incomplete);
      EXPECT_TRUE(back.bitmap.samePixels(original)) << w << "×" << h << (alpha ? " with alpha" : "");
    }
  }
}

TEST(WebpRoundTrip, LossyStaysCloseAndShrinksWithTheQuality) {
  const Bitmap original = testing::smoothPicture(96, 64);
  const Bytes high = webp(original, 95, false);
  const Bytes low = webp(original, 20, false);
  // Quality 20 must give a smaller file than 95, and the 95 file must decode without alpha to
  // within a mean channel difference of 2.
  EXPECT_LT(low.size(), high.size());
  const DecodedPicture back = decodePicture(high.data(), high.size());
  EXPECT_FALSE(back.bitmap.hasAlpha());
  EXPECT_LT(testing::meanDifference(original, back.bitmap), 2.0);
}

TEST(WebpRoundTrip, TheProbeReadsTheHeader) {
  testing::TempDir dir;
  const Bitmap original = testing::gradientPicture(45, 23, true);
  // The format comes from the .webp extension; the probe must then report the size and alpha of
  // the file.
  writePicture(original, dir / "a.webp");
  const PictureInfo info = probePicture(dir / "a.webp");
  EXPECT_EQ(info.format, PictureFormat::Webp);
  EXPECT_EQ(info.width, 45);
  EXPECT_EQ(info.height, 23);
  EXPECT_TRUE(info.alpha);
  const Bytes bytes = webp(original, 80, false);
  // A lossy file this time, recognised from 16 bytes only.
  EXPECT_EQ(codecs::sniffFormat(bytes.data(), 16), PictureFormat::Webp);
}

TEST(WebpDamaged, ACutFileKeepsItsTopAndSaysSo) {
  const Bitmap original = testing::smoothPicture(64, 256);
  const Bytes whole = webp(original, 90, false);
  const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  const DecodedPicture p = decodePicture(cut.data(), cut.size());
  EXPECT_TRUE(p.incomplete);
  EXPECT_NE(p.warning.find("WebP"), std::string::npos) << p.warning;
  // Half the file still decodes to the full height: the top 8 rows must be within 16 of the
  // original, and the bottom row, left undecoded, is filled with grey 128.
  ASSERT_EQ(p.bitmap.height(), 256);
  int topDifference = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 64; ++x) {
      const Bgr a = p.bitmap.pixel(x, y), b = original.pixel(x, y);
      topDifference = std::max({topDifference, std::abs(a.b - b.b), std::abs(a.g - b.g), std::abs(a.r - b.r)});
    }
  }
  EXPECT_LT(topDifference, 16);
  EXPECT_EQ(p.bitmap.pixel(10, 255), rgb(128, 128, 128));
}

TEST(WebpDamaged, AHeaderAloneIsRefused) {
  const Bytes whole = webp(testing::smoothPicture(64, 64), 90, false);
  // 40 bytes give a header but no picture, which must be refused as CorruptData rather than
  // decoded as a cut file.
  const Bytes cut(whole.begin(), whole.begin() + 40);
  try {
    decodePicture(cut.data(), cut.size());
    FAIL() << "40 bytes of WebP decoded";
  } catch (const ImagingError& e) {
    EXPECT_EQ(e.kind(), ImagingErrorKind::CorruptData) << e.what();
  }
}

TEST(WebpWrite, PicturesBeyondItsLargestSideAreRefused) {
  try {
    // 16384 is one past the largest side WebP accepts; the error must be Unsupported and name
    // 16383.
    webp(Bitmap(16384, 1), 80, false);
    FAIL() << "a 16384-wide WebP was written";
  } catch (const ImagingError& e) {
    EXPECT_EQ(e.kind(), ImagingErrorKind::Unsupported);
    EXPECT_NE(std::string(e.what()).find("16383"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace virmeya

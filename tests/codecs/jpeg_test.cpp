// JPEG reading: grey, CMYK and YCCK colours, EXIF orientation, progressive files, truncated files.
#include <cstdio>
#include <functional>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "codecs/libjpeg_writer.h"
#include "codecs/test_pictures.h"
#include "imaging/codecs/codec_internal.h"
#include "imaging/codecs/codecs.h"
#include "imaging/errors.h"

namespace virmeya {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes `components`-channel rows (as libjpeg takes them) with a hook to change the settings.
Bytes encodeRaw(int w, int h, int components, J_COLOR_SPACE inSpace, const std::function<std::uint8_t(int, int, int)>& sample,
                const std::function<void(jpeg_compress_struct&)>& tweak = {}) {
  // Forwards unchanged to the shared libjpeg helper, which encodes at quality 95 and runs `tweak`
  // before compression starts, so colour-space and progression settings made there take effect.
  return testing::libjpegEncode(w, h, components, inSpace, sample, tweak);
}

// Inserts an APP1 EXIF block holding only the orientation tag right after the start marker.
Bytes withExifOrientation(const Bytes& jpeg, int orientation, bool bigEndian) {
  // The TIFF block is built in the requested byte order; every offset inside it counts from its
  // first byte, the byte-order mark.
  Bytes tiff;
  auto u16 = [&](unsigned v) {
    if (bigEndian) {
      tiff.push_back(static_cast<std::uint8_t>(v >> 8));
      tiff.push_back(static_cast<std::uint8_t>(v));
    } else {
      tiff.push_back(static_cast<std::uint8_t>(v));
      tiff.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  };
  auto u32 = [&](std::uint32_t v) {
    if (bigEndian) {
      u16(v >> 16);
      u16(v & 0xFFFF);
    } else {
      u16(v & 0xFFFF);
      u16(v >> 16);
    }
  };
  tiff.push_back(bigEndian ? 'M' : 'I');
  tiff.push_back(bigEndian ? 'M' : 'I');
  u16(42);
  // Magic 42 and then offset 8: the first directory starts right after the eight-byte header.
  u32(8);
  u16(2);  // two entries: an unrelated one first
  u16(0x010F);  // Make, ASCII, count 4, inline
  u16(2);
  u32(4);
  // Four ASCII bytes fill the four-byte value field exactly, so the Make value sits inline and the
  // reader must step over a whole entry before it reaches the orientation.
  for (const std::uint8_t b : {'A', 'b', 'c', '\0'}) tiff.push_back(b);
  // Orientation tag, type SHORT (3), count 1: its value fills the first two bytes of the value
  // field and the following zero pads the other two.
  u16(0x0112);
  u16(3);
  u32(1);
  u16(static_cast<unsigned>(orientation));
  u16(0);
  // A next-directory offset of zero ends the chain after this one directory.
  u32(0);
  Bytes out;
  out.reserve(jpeg.size() + tiff.size() + 10);
  auto put = [&out](std::initializer_list<int> bytes) {
    for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
  };
  // The APP1 length counts its own two bytes, the six-byte Exif header and the TIFF block, but not
  // the FF E1 marker. Here the TIFF block is 8 + 2 + 2 × 12 + 4 = 38 bytes, so the length is 46.
  const std::size_t length = 2 + 6 + tiff.size();
  put({0xFF, 0xD8, 0xFF, 0xE1, static_cast<int>(length >> 8), static_cast<int>(length & 0xFF), 'E', 'x', 'i', 'f', 0, 0});
  for (std::uint8_t b : tiff) out.push_back(b);
  // Starts at 2 to skip the original start marker, since one was already written above the new
  // APP1 block; every other original segment follows unchanged.
  for (std::size_t i = 2; i < jpeg.size(); ++i) out.push_back(jpeg[i]);
  return out;
}

// Quadrants of clearly different colours, aligned to JPEG's 16 × 16 blocks.
const Bgr kQuadrant[4] = {rgb(230, 20, 20), rgb(20, 200, 20), rgb(20, 20, 230), rgb(240, 240, 240)};
// Each quadrant is 32 × 16. The index is (y / 16) * 2 + x / 32, so pixel (40, 20) gets 1 * 2 + 1 =
// 3, the light grey.
Bitmap quadrants() {
  Bitmap b(64, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) b.setPixel(x, y, kQuadrant[(y / 16) * 2 + x / 32]);
  }
  return b;
}

// Per-channel tolerance, 12 by default, to absorb JPEG's lossy rounding near flat colour areas.
bool near(Bgr a, Bgr b, int tolerance = 12) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST(JpegExif, QuarterTurnClockwiseStandsThePhotoUpright) {
  // Both byte orders are tried, so the reader has to honour the II and MM marks when it reads the
  // tag.
  for (const bool bigEndian : {false, true}) {
    const Bytes jpeg = withExifOrientation(encodeJpeg(quadrants(), JpegOptions{95, 0, false}), 6, bigEndian);
    const DecodedPicture p = decodePicture(jpeg.data(), jpeg.size());
    EXPECT_EQ(p.orientation, 6);
    ASSERT_EQ(p.bitmap.width(), 32);
    // Orientation 6 swaps the sides: the 64 × 32 stored picture stands as 32 × 64.
    ASSERT_EQ(p.bitmap.height(), 64);
    // Turned clockwise: the stored left column becomes the top row, the bottom-left corner the top-left.
    EXPECT_TRUE(near(p.bitmap.pixel(8, 8), kQuadrant[2]));
    // Traced with turnClockwise's mapping d(x, y) = s(y, 31 - x): d(24, 8) reads stored (8, 7),
    // the top-left quadrant, and d(8, 8) reads stored (8, 23), the bottom-left one.
    EXPECT_TRUE(near(p.bitmap.pixel(24, 8), kQuadrant[0]));
    EXPECT_TRUE(near(p.bitmap.pixel(8, 56), kQuadrant[3]));
    EXPECT_TRUE(near(p.bitmap.pixel(24, 56), kQuadrant[1]));
  }
}

TEST(JpegExif, ProbeReportsTheStoredSizeAndTheOrientation) {
  testing::TempDir dir;
  const Bytes jpeg = withExifOrientation(encodeJpeg(quadrants(), JpegOptions{}), 8, false);
  const auto path = dir / "turned.jpg";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(jpeg.data(), 1, jpeg.size(), f);
  std::fclose(f);
  // The whole file, its head (more than the file holds, or its headers up to the scan's), the same
  // answer.
  std::size_t scan = 0;
  while (scan + 1 < jpeg.size() && !(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA)) ++scan;
  ASSERT_LT(scan + 20, jpeg.size());
  // Zero stands for reading the whole file. 1 << 20 asks for more than the file holds. scan + 20
  // ends just past the start of the scan header.
  for (const std::size_t head : {std::size_t{0}, std::size_t{1} << 20, scan + 20}) {
    const PictureInfo info = head == 0 ? probePicture(path) : probePictureHead(path, head);
    EXPECT_EQ(info.format, PictureFormat::Jpeg);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 32);
    EXPECT_FALSE(info.alpha);
    EXPECT_EQ(info.orientation, 8);
  }
  // Cut inside its headers, the head is refused as a damaged file.
  EXPECT_THROW(probePictureHead(path, 20), ImagingError);
}

TEST(JpegExif, BrokenOrMissingBlocksMeanUpright) {
  const Bytes plain = encodeJpeg(quadrants(), JpegOptions{});
  EXPECT_EQ(decodePicture(plain.data(), plain.size()).orientation, 1);
  // Nine lies outside the eight defined orientations, so the decoder has to fall back to upright.
  Bytes bogus = withExifOrientation(plain, 9, false);
  EXPECT_EQ(decodePicture(bogus.data(), bogus.size()).orientation, 1);
  // A little-endian header whose first-directory offset, 0x7FFFFFFF, points far past the ten bytes
  // given; the expected answer is upright.
  const std::uint8_t junk[] = {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0};
  EXPECT_EQ(codecs::exifOrientation(junk, sizeof junk), 1);
}

// The eight orientations against a plain composition of quarter turns and mirrors.
Bitmap turnClockwise(const Bitmap& s) {
  // The result is as wide as the source is tall. With d(x, y) = s(y, h - 1 - x), a 7 × 4 source
  // gives d(0, 0) = s(0, 3): the bottom-left corner moves to the top-left.
  Bitmap d(s.height(), s.width());
  for (int y = 0; y < d.height(); ++y) {
    for (int x = 0; x < d.width(); ++x) d.setPixel(x, y, s.pixel(y, s.height() - 1 - x));
  }
  return d;
}
// Left-right mirror only; rows stay in place.
Bitmap mirror(const Bitmap& s) {
  Bitmap d(s.width(), s.height());
  for (int y = 0; y < d.height(); ++y) {
    for (int x = 0; x < d.width(); ++x) d.setPixel(x, y, s.pixel(s.width() - 1 - x, y));
  }
  return d;
}

TEST(Orientation, EveryValueMatchesTurnsAndMirrors) {
  // A 7 × 4 picture is not square, so orientations 5 to 8, which swap the sides, show a wrong axis
  // through their sizes as well as their pixels.
  const Bitmap stored = testing::gradientPicture(7, 4);
  std::vector<Bitmap> expected;
  expected.push_back(stored.clone());                                                      // 1
  expected.push_back(mirror(stored));                                                      // 2
  expected.push_back(turnClockwise(turnClockwise(stored)));                                // 3
  expected.push_back(mirror(turnClockwise(turnClockwise(stored))));                        // 4
  expected.push_back(mirror(turnClockwise(stored)));                                       // 5
  expected.push_back(turnClockwise(stored));                                               // 6
  expected.push_back(mirror(turnClockwise(turnClockwise(turnClockwise(stored)))));         // 7
  expected.push_back(turnClockwise(turnClockwise(turnClockwise(stored))));                 // 8
  for (int o = 1; o <= 8; ++o) {
    // A fresh clone for each value, because applyOrientation changes the bitmap in place.
    Bitmap b = stored.clone();
    codecs::applyOrientation(b, o);
    EXPECT_TRUE(b.samePixels(expected[o - 1])) << "orientation " << o;
  }
}

TEST(Orientation, TurnsTheAlphaPlaneAlong) {
  Bitmap b = testing::gradientPicture(5, 3, true);
  // The alpha plane must move with the colour: after orientation 6 the stored bottom-left alpha
  // has to sit at the top-left.
  const std::uint8_t corner = b.alphaRow(2)[0];  // bottom-left goes to the top-left on a clockwise turn
  codecs::applyOrientation(b, 6);
  ASSERT_TRUE(b.hasAlpha());
  EXPECT_EQ(b.alphaRow(0)[0], corner);
}

TEST(JpegColour, GreyComesOutAsEqualChannels) {
  // A single-channel ramp of x * 16, so column 8 holds 128; the checks then demand three equal
  // channels close to it.
  const Bytes jpeg = encodeRaw(16, 16, 1, JCS_GRAYSCALE, [](int x, int, int) { return static_cast<std::uint8_t>(x * 16); });
  const DecodedPicture p = decodePicture(jpeg.data(), jpeg.size());
  const Bgr c = p.bitmap.pixel(8, 8);
  EXPECT_EQ(c.r, c.g);
  EXPECT_EQ(c.g, c.b);
  EXPECT_NEAR(c.r, 128, 6);
}

struct CmykCase {
  const char* name;
  J_COLOR_SPACE stored;
  bool adobeMarker;
};

class JpegCmyk : public ::testing::TestWithParam<CmykCase> {};

// Orange-red ink (no cyan, much magenta and yellow, no black) on the left, black ink on the right.
TEST_P(JpegCmyk, ColoursAreNotInverted) {
  const CmykCase c = GetParam();
  // Ink amounts in C, M, Y, K order. The expected colour follows from subtracting each ink: red
  // 255 - 0, green 255 - 200 = 55, blue 255 - 255 = 0; full black ink gives black.
  const std::uint8_t inks[2][4] = {{0, 200, 255, 0}, {0, 0, 0, 255}};
  // Adobe's writers store inverted inks and say so with their marker; others store plain amounts.
  const Bytes jpeg = encodeRaw(
      32, 16, 4, JCS_CMYK,
      [&](int x, int, int k) {
        const std::uint8_t ink = inks[x / 16][k];
        // With the Adobe marker the samples are stored as 255 - ink, so a reader that ignored the
        // marker would see the colours inverted.
        return c.adobeMarker ? static_cast<std::uint8_t>(255 - ink) : ink;
      },
      [&](jpeg_compress_struct& cinfo) {
        // The stored space may differ from the CMYK input; for YCCK, libjpeg converts the four
        // input channels when it writes.
        jpeg_set_colorspace(&cinfo, c.stored);
        cinfo.write_Adobe_marker = c.adobeMarker ? TRUE : FALSE;
      });
  const DecodedPicture p = decodePicture(jpeg.data(), jpeg.size());
  EXPECT_TRUE(near(p.bitmap.pixel(4, 8), rgb(255, 55, 0), 16)) << c.name;
  EXPECT_TRUE(near(p.bitmap.pixel(28, 8), kBlack, 16)) << c.name;
}

// Plain CMYK with no marker, CMYK with the Adobe marker, and YCCK with it; the name lambda turns
// each case into a readable test name.
INSTANTIATE_TEST_SUITE_P(Kinds, JpegCmyk,
                         ::testing::Values(CmykCase{"CmykAdobe", JCS_CMYK, true}, CmykCase{"CmykPlain", JCS_CMYK, false},
                                           CmykCase{"YcckAdobe", JCS_YCCK, true}),
                         [](const auto& info) { return std::string(info.param.name); });

Bytes progressive(const Bitmap& b) {
  return encodeRaw(
      b.width(), b.height(), 3, JCS_EXT_BGR, [&](int x, int y, int k) { return b.row(y)[3 * x + k]; },
      [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); });
}

// Start of every scan (SOS marker) in a JPEG stream.
std::vector<std::size_t> scanStarts(const Bytes& jpeg) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    // JPEG stuffs a zero after each FF byte inside coded data, so FF DA can only appear as a real
    // scan marker.
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) starts.push_back(i);
  }
  return starts;
}

TEST(JpegProgressive, DecodesLikeTheBaselineFile) {
  const Bitmap original = testing::smoothPicture(40, 24);
  const Bytes jpeg = progressive(original);
  // More than three scans shows that progression was really switched on.
  ASSERT_GT(scanStarts(jpeg).size(), 3u);
  const DecodedPicture p = decodePicture(jpeg.data(), jpeg.size());
  EXPECT_FALSE(p.incomplete);
  EXPECT_LT(testing::meanDifference(original, p.bitmap), 1.5);
}

TEST(JpegProgressive, HundredsOfScansAreRefused) {
  Bytes jpeg = progressive(testing::smoothPicture(16, 16));
  const std::vector<std::size_t> starts = scanStarts(jpeg);
  // Repeats the last scan until the file holds far more scans than any real encoder writes.
  const Bytes lastScan(jpeg.begin() + static_cast<std::ptrdiff_t>(starts.back()), jpeg.end() - 2);
  Bytes bomb(jpeg.begin(), jpeg.end() - 2);
  // 800 copies of that scan are appended, and only then the end marker, so the file stays well
  // formed apart from its number of scans.
  for (int i = 0; i < 800; ++i) bomb.insert(bomb.end(), lastScan.begin(), lastScan.end());
  bomb.push_back(0xFF);
  bomb.push_back(0xD9);
  try {
    decodePicture(bomb.data(), bomb.size());
    FAIL() << "a file of 800 scans was decoded";
  } catch (const ImagingError& e) {
    EXPECT_EQ(e.kind(), ImagingErrorKind::CorruptData);
    // The refusal is expected to name the scans in its own words rather than pass on library text.
    EXPECT_NE(std::string(e.what()).find("проходов"), std::string::npos) << e.what();
  }
}

TEST(JpegTruncated, CutInTheMiddleLoadsWhatDecodesAndSaysSo) {
  const Bitmap original = testing::smoothPicture(64, 64);
  const Bytes jpeg = encodeJpeg(original, JpegOptions{90, 0, false});
  // Keeps 60 % of the file, which ends partway through the coded data.
  const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 6 / 10));
  const DecodedPicture p = decodePicture(cut.data(), cut.size());
  EXPECT_TRUE(p.incomplete);
  EXPECT_FALSE(p.warning.empty());
  ASSERT_EQ(p.bitmap.width(), 64);
  ASSERT_EQ(p.bitmap.height(), 64);
  EXPECT_TRUE(near(p.bitmap.pixel(2, 2), original.pixel(2, 2)));  // the top decoded
  // Rows that never arrived are expected to be filled with mid grey, 128 on every channel.
  EXPECT_EQ(p.bitmap.pixel(60, 62), rgb(128, 128, 128));           // the missing bottom is grey
}

TEST(JpegTruncated, MissingOnlyTheEndMarkerLoadsSilently) {
  for (const bool isProgressive : {false, true}) {
    const Bitmap original = testing::smoothPicture(48, 32);
    const Bytes jpeg = isProgressive ? progressive(original) : encodeJpeg(original, JpegOptions{});
    // Only the final FF D9 end marker is dropped; every scan is whole.
    const Bytes cut(jpeg.begin(), jpeg.end() - 2);
    const DecodedPicture p = decodePicture(cut.data(), cut.size());
    EXPECT_FALSE(p.incomplete) << (isProgressive ? "progressive" : "baseline");
    EXPECT_LT(testing::meanDifference(original, p.bitmap), 3.0);
  }
}

TEST(JpegTruncated, ProgressiveCutBetweenScansIsIncomplete) {
  const Bytes jpeg = progressive(testing::smoothPicture(48, 32));
  const std::vector<std::size_t> starts = scanStarts(jpeg);
  // Cut at the start of the third scan, so only the first two scans arrive.
  const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(starts[2]));
  const DecodedPicture p = decodePicture(cut.data(), cut.size());
  EXPECT_TRUE(p.incomplete);
}

TEST(JpegTruncated, CutInsideTheHeaderIsAnError) {
  const Bytes jpeg = encodeJpeg(testing::smoothPicture(16, 16), JpegOptions{});
  // Each kept length is expected to end before any pixel data can be decoded, so decoding must
  // throw rather than return an incomplete picture.
  for (const std::size_t keep : {std::size_t{3}, std::size_t{20}, std::size_t{100}}) {
    const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(keep));
    try {
      decodePicture(cut.data(), cut.size());
      ADD_FAILURE() << keep << " bytes decoded";
    } catch (const ImagingError& e) {
      EXPECT_EQ(e.kind(), ImagingErrorKind::CorruptData) << e.what();
    }
  }
}

}  // namespace
}  // namespace virmeya

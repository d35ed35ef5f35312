// Damaged and hostile files: what survives of a damaged file is loaded and reported as incomplete
// (never silently wrong), and the hostile corpus is refused in words, by the probe exactly as by the
// decoder. Memory and time of the corpus are checked by tests/cli/hostile_files.sh.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "codecs/test_pictures.h"
#include "imaging/codecs/codecs.h"
#include "imaging/errors.h"

namespace virmeya {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = ImagingErrorKind;

// The colour expected wherever a damaged file's pixels could not be decoded, in cut PNGs and lost
// TIFF strips alike.
const Bgr kMissing = rgb(128, 128, 128);

TEST(DamagedPng, CutInThePictureDataLoadsTheTopAndSaysSo) {
  for (const bool alpha : {false, true}) {
    const Bitmap original = testing::gradientPicture(64, 64, alpha);
    const Bytes png = encodePicture(original, PictureFormat::Png);
    // Half the bytes keeps the header and the start of the compressed rows, so the top survives
    // and the bottom does not.
    const Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    const DecodedPicture p = decodePicture(cut.data(), cut.size());
    EXPECT_TRUE(p.incomplete) << alpha;
    EXPECT_NE(p.warning.find("PNG"), std::string::npos) << p.warning;
    ASSERT_EQ(p.bitmap.width(), 64);
    ASSERT_EQ(p.bitmap.height(), 64);
    EXPECT_EQ(p.bitmap.pixel(5, 0), original.pixel(5, 0)) << alpha;
    // The last row lies past the cut, so it holds the fill grey rather than anything from the
    // original.
    EXPECT_EQ(p.bitmap.pixel(5, 63), kMissing) << alpha;
    if (alpha) {
      EXPECT_EQ(p.bitmap.alphaRow(0)[5], original.alphaRow(0)[5]);
      // Alpha of rows that were never decoded is fully opaque, 255, whatever the original held
      // there.
      EXPECT_EQ(p.bitmap.alphaRow(63)[5], 255);
    }
  }
}

TEST(DamagedPng, MissingOnlyTheEndChunkLoadsSilently) {
  const Bitmap original = testing::gradientPicture(20, 10);
  const Bytes png = encodePicture(original, PictureFormat::Png);
  const Bytes cut(png.begin(), png.end() - 12);  // IEND: length, type, CRC
  const DecodedPicture p = decodePicture(cut.data(), cut.size());
  // All image data comes before the end chunk, so losing only that chunk is not reported as
  // incomplete.
  EXPECT_FALSE(p.incomplete);
  EXPECT_TRUE(p.bitmap.samePixels(original));
}

// A little-endian 16-bit grey TIFF (read through libtiff's RGBA reader) whose sample at (x, y) is
// (16 y + x) · 257, stored in strips of two rows; the strips in `lost` point beyond the end of the file.
Bytes greyTiff16(int width, int height, const std::set<int>& lost) {
  constexpr int kRowsPerStrip = 2;
  const int strips = (height + kRowsPerStrip - 1) / kRowsPerStrip;
  const std::uint32_t stripBytes = static_cast<std::uint32_t>(width * kRowsPerStrip * 2);
  // "II" marks little-endian byte order and 42 the TIFF signature; bytes 4 to 7 hold the directory
  // offset, patched once it is known. Pixel data follows at byte 8, which the strip offsets rely
  // on.
  Bytes b = {'I', 'I', 42, 0, 0, 0, 0, 0};
  auto u16 = [&](unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  for (int y = 0; y < height; ++y) {
    // v · 257 has v as its high byte, so the 8-bit reading is exactly 16 y + x; for the 6 × 8
    // pictures used here the largest value is 117, within a byte.
    for (int x = 0; x < width; ++x) u16(static_cast<unsigned>(16 * y + x) * 257);
  }
  const auto offsets = static_cast<std::uint32_t>(b.size());
  // For width 6, stripBytes is 6 · 2 · 2 = 24, so strip 1 starts at byte 32; a lost strip points
  // at 0x40000000, far past the end of the file.
  for (int s = 0; s < strips; ++s) u32(lost.count(s) ? 0x40000000u : 8 + s * stripBytes);
  const auto counts = static_cast<std::uint32_t>(b.size());
  for (int s = 0; s < strips; ++s) u32(stripBytes);
  const auto ifd = static_cast<std::uint32_t>(b.size());
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(ifd >> (8 * i));
  // Tags in ascending order, as TIFF requires: width, height, 16 bits, no compression,
  // black-is-zero, strip offsets, one sample, rows per strip, strip byte counts. Type 3 is SHORT
  // and 4 is LONG; with more than one strip the value is the offset of the array written above.
  const std::uint32_t entries[][4] = {
      {256, 3, 1, static_cast<std::uint32_t>(width)}, {257, 3, 1, static_cast<std::uint32_t>(height)},
      {258, 3, 1, 16}, {259, 3, 1, 1}, {262, 3, 1, 1},
      {273, 4, static_cast<std::uint32_t>(strips), offsets}, {277, 3, 1, 1}, {278, 3, 1, kRowsPerStrip},
      {279, 4, static_cast<std::uint32_t>(strips), counts}};
  u16(std::size(entries));
  for (const auto& e : entries) {
    u16(e[0]);
    u16(e[1]);
    u32(e[2]);
    u32(e[3]);  // a SHORT sits in the first two bytes, little-endian
  }
  // A zero next-directory offset ends the chain after this single directory.
  u32(0);
  return b;
}

// The expected 8-bit grey is the high byte of the stored 16-bit sample.
Bgr greyAt(int x, int y) {
  const auto v = static_cast<std::uint8_t>(16 * y + x);
  return rgb(v, v, v);
}

TEST(DamagedTiff, ALostStripIsLeftGreyAndReported) {
  struct Case {
    std::set<int> lost;
    std::vector<int> missingRows;
  };
  // Strip s holds rows 2s and 2s + 1, so losing strips 0 and 3 blanks rows 0, 1, 6 and 7; the
  // first case loses nothing and must not be marked incomplete.
  const Case cases[] = {{{}, {}}, {{1}, {2, 3}}, {{0}, {0, 1}}, {{0, 3}, {0, 1, 6, 7}}};
  for (const Case& c : cases) {
    const Bytes tiff = greyTiff16(6, 8, c.lost);
    const DecodedPicture p = decodePicture(tiff.data(), tiff.size());
    EXPECT_EQ(p.incomplete, !c.lost.empty());
    ASSERT_EQ(p.bitmap.width(), 6);
    ASSERT_EQ(p.bitmap.height(), 8);
    for (int y = 0; y < 8; ++y) {
      const bool missing = std::find(c.missingRows.begin(), c.missingRows.end(), y) != c.missingRows.end();
      for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(p.bitmap.pixel(x, y), missing ? kMissing : greyAt(x, y)) << "row " << y << ", x " << x;
      }
    }
  }
}

TEST(DamagedTiff, NothingDecodableIsRefused) {
  // Height 8 in two-row strips gives four strips, so every strip is lost.
  const Bytes tiff = greyTiff16(6, 8, {0, 1, 2, 3});
  try {
    decodePicture(tiff.data(), tiff.size());
    FAIL() << "a TIFF without any strip in the file was decoded";
  } catch (const ImagingError& e) {
    EXPECT_EQ(e.kind(), Kind::CorruptData);
    EXPECT_NE(std::string(e.what()).find("нет данных изображения"), std::string::npos) << e.what();
  }
}

// Ones without end are no Huffman code: libjpeg skips to the next restart point, or to the end, and
// what it could not decode is not the picture.
TEST(DamagedJpeg, CodesThatMeanNothingAreReported) {
  const Bytes jpeg = encodeJpeg(testing::smoothPicture(64, 64), JpegOptions{90, 0, false});
  std::size_t scan = 0;
  // The loop keeps overwriting, so scan ends at the last start-of-scan marker in the file.
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i;
  }
  ASSERT_GT(scan, 0u);
  Bytes damaged = jpeg;
  // The damage starts a third of the way into the scan data, past its opening bytes.
  const std::size_t from = scan + (jpeg.size() - scan) / 3;
  // Twenty pairs overwrite forty bytes of entropy-coded data.
  for (std::size_t i = from; i + 1 < from + 40; i += 2) {
    damaged[i] = 0xFF;
    damaged[i + 1] = 0x00;  // a stuffed 0xFF: data, not a marker
  }
  const DecodedPicture p = decodePicture(damaged.data(), damaged.size());
  EXPECT_TRUE(p.incomplete);
  EXPECT_NE(p.warning.find("повреждён"), std::string::npos) << p.warning;
  // The same bytes undamaged decode complete, so the report comes from the damage alone.
  EXPECT_FALSE(decodePicture(jpeg.data(), jpeg.size()).incomplete);
}

// --- the hostile corpus --------------------------------------------------------------------------

const std::filesystem::path kCorpus = std::filesystem::path(VIRMEYA_TEST_DATA).parent_path() / "codecs" / "corpus";

struct Hostile {
  const char* file;
  Kind kind;
  const char* reason;  // a piece of the message; null when the file is read
  // The expected size, checked only for an entry whose reason is null.
  int width = 0, height = 0;
};

// The last entry is read, as 15000 × 4; its kind is compared only if the probe or the decoder
// throws.
const Hostile kHostile[] = {
    {"png_text_2gib.png", Kind::CorruptData, "обрывается раньше данных изображения"},
    {"png_ztxt_2gib.png", Kind::CorruptData, "обрывается раньше данных изображения"},
    {"png_itxt_2gib.png", Kind::CorruptData, "обрывается раньше данных изображения"},
    {"png_iccp_2gib.png", Kind::CorruptData, "обрывается раньше данных изображения"},
    {"ico_png_text_2gib.ico", Kind::CorruptData, "обрывается раньше данных изображения"},
    {"tiff_no_strip_300mp.tif", Kind::CorruptData, "нет данных изображения"},
    {"jpeg_progressive_30000x10000.jpg", Kind::CorruptData, "нет данных даже для первого прохода"},
    {"tiff_65535.tif", Kind::TooLarge, "65535 × 65535 слишком велико"},
    {"pnm_65535.ppm", Kind::TooLarge, "65535 × 65535 слишком велико"},
    {"tga_65535.tga", Kind::TooLarge, "65535 × 65535 слишком велико"},
    {"pcx_65535.pcx", Kind::TooLarge, "65535 × 65535 слишком велико"},
    {"gif_65535.gif", Kind::TooLarge, "65535 × 65535 слишком велико"},
    {"gif_screen_0_wide.gif", Kind::CorruptData, nullptr, 15000, 4},
};

// Lets googletest name a parameter by its file name in failure messages.
void PrintTo(const Hostile& h, std::ostream* out) { *out << h.file; }

class HostileFile : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileFile, ProbeAndDecoderGiveTheSameAnswer) {
  const Hostile& h = GetParam();
  const auto path = kCorpus / h.file;
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  std::string probed, decoded;
  PictureInfo info;
  try {
    info = probePicture(path);
  } catch (const ImagingError& e) {
    probed = e.what();
    EXPECT_EQ(e.kind(), h.kind) << e.what();
  }
  // If only one of probe and decoder throws, the two strings differ and the test fails; if neither
  // throws, both stay empty and the decoded size must match the probed one.
  try {
    const DecodedPicture p = readPicture(path);
    EXPECT_EQ(p.bitmap.width(), info.width);
    EXPECT_EQ(p.bitmap.height(), info.height);
  } catch (const ImagingError& e) {
    decoded = e.what();
    EXPECT_EQ(e.kind(), h.kind) << e.what();
  }
  EXPECT_EQ(probed, decoded);
  // A refused file must carry the expected piece of message; a read file must have the listed
  // size.
  if (h.reason != nullptr) {
    EXPECT_NE(decoded.find(h.reason), std::string::npos) << decoded;
  } else {
    EXPECT_EQ(info.width, h.width);
    EXPECT_EQ(info.height, h.height);
  }
}

// Parameter names may hold only letters, digits and underscores, so "png_text_2gib.png" becomes
// "png_text_2gib_png".
INSTANTIATE_TEST_SUITE_P(Corpus, HostileFile, ::testing::ValuesIn(kHostile), [](const auto& info) {
  std::string name = info.param.file;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

}  // namespace
}  // namespace virmeya

// HEIC and AVIF as phones and Debian's encoders write them: recognised by content, turned upright by
// the rotation box or (without one) by the EXIF orientation, 10-bit samples brought to 8 bits, and a
// cut or damaged file refused in words.
#include <gtest/gtest.h>

#include "codecs/test_pictures.h"
#include "codecs/tool_fixtures.h"
#include "imaging/codecs/codec_internal.h"
#include "imaging/codecs/codecs.h"
#include "imaging/errors.h"

namespace virmeya {
namespace {

using testing::quotedPath;
using testing::run;

class HeifFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"heif-enc", "avifenc", "exiv2"}) {
      if (!testing::haveTool(tool)) GTEST_SKIP() << tool << " is missing (scripts/setup.sh installs it)";
    }
    // 64 × 32 quarters as a JPEG, once upright and once stored turned (EXIF orientation 6: the stored
    // picture must be turned a quarter clockwise to stand).
    writePicture(testing::quartersPicture(64, 32), dir / "quarters.png");
    WriteOptions best;
    best.jpeg.quality = 100;
    writePicture(testing::quartersPicture(64, 32), dir / "quarters.jpg", best);
    std::filesystem::copy_file(dir / "quarters.jpg", dir / "turned.jpg");
    ASSERT_TRUE(run({"exiv2 -M'set Exif.Image.Orientation 6' ", quotedPath(dir / "turned.jpg")}));
  }

  // The colour at the middle of each quarter of `picture`, reading order.
  static std::vector<Bgr> quarters(const Bitmap& picture) {
    const int w = picture.width(), h = picture.height();
    return {picture.pixel(w / 4, h / 4), picture.pixel(3 * w / 4, h / 4), picture.pixel(w / 4, 3 * h / 4),
            picture.pixel(3 * w / 4, 3 * h / 4)};
  }
  static void expectQuarters(const Bitmap& picture, const std::vector<Bgr>& expected) {
    const std::vector<Bgr> got = quarters(picture);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(got[i].r, expected[i].r, 24) << "quarter " << i;
      EXPECT_NEAR(got[i].g, expected[i].g, 24) << "quarter " << i;
      EXPECT_NEAR(got[i].b, expected[i].b, 24) << "quarter " << i;
    }
  }

  testing::TempDir dir;
};

constexpr Bgr kRed = rgb(255, 0, 0), kGreen = rgb(0, 255, 0), kBlue = rgb(0, 0, 255), kWhite = rgb(255, 255, 255);

TEST_F(HeifFiles, EachFormatIsReadUprightWithItsOrientation) {
  struct Case {
    const char* name;
    std::string command;  // makes dir/name
    PictureFormat format;
    int width, height;
    std::vector<Bgr> quarters;
  };
  const std::string png = quotedPath(dir / "quarters.png"), turned = quotedPath(dir / "turned.jpg");
  using testing::line;
  const Case cases[] = {
      {"plain.heic", line({"heif-enc -q 90 ", png, " -o "}), PictureFormat::Heif, 64, 32, {kRed, kGreen, kBlue, kWhite}},
      // heif-enc keeps the EXIF block (orientation 6) and adds no rotation box: EXIF turns it.
      {"exif6.heic", line({"heif-enc -q 90 ", turned, " -o "}), PictureFormat::Heif, 32, 64, {kBlue, kRed, kWhite, kGreen}},
      {"plain.avif", line({"avifenc -s 10 ", png, " "}), PictureFormat::Avif, 64, 32, {kRed, kGreen, kBlue, kWhite}},
      // A rotation box (a quarter anticlockwise) and the same EXIF orientation 6: the box alone counts.
      {"irot.avif", line({"avifenc -s 10 --irot 1 ", turned, " "}), PictureFormat::Avif, 32, 64, {kGreen, kWhite, kRed, kBlue}},
      // Mirrored left to right by its box.
      {"imir.avif", line({"avifenc -s 10 --imir 1 ", png, " "}), PictureFormat::Avif, 64, 32, {kGreen, kRed, kWhite, kBlue}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(run({c.command, quotedPath(dir / c.name)}));
    const DecodedPicture picture = readPicture(dir / c.name);
    EXPECT_EQ(picture.format, c.format);
    EXPECT_FALSE(picture.incomplete);
    ASSERT_EQ(picture.bitmap.width(), c.width);
    ASSERT_EQ(picture.bitmap.height(), c.height);
    expectQuarters(picture.bitmap, c.quarters);
    // info tells the same format; its size is the stored one, turned by the orientation it reports.
    const PictureInfo info = probePicture(dir / c.name);
    EXPECT_EQ(info.format, c.format);
    const bool across = info.orientation >= 5;
    EXPECT_EQ(across ? info.height : info.width, c.width);
  }
}

TEST_F(HeifFiles, TenBitSamplesComeBackAsTheirEightBitValues) {
  // Lossless 10-bit keeps each 8-bit value scaled to 10 bits; reading it back with rounding must give
  // the original values exactly (a plain shift would lose the top values).
  const Bitmap original = testing::gradientPicture(40, 24);
  writePicture(original, dir / "gradient.png");
  ASSERT_TRUE(run({"avifenc -s 10 -l -d 10 ", quotedPath(dir / "gradient.png"), " ", quotedPath(dir / "deep.avif")}));
  const DecodedPicture picture = readPicture(dir / "deep.avif");
  ASSERT_EQ(picture.bitmap.width(), 40);
  EXPECT_LE(testing::maxDifference(picture.bitmap, original), 1);
  EXPECT_LT(testing::meanDifference(picture.bitmap, original), 0.05);
}

TEST_F(HeifFiles, CutOrDamagedFilesAreRefusedInWords) {
  ASSERT_TRUE(run({"heif-enc -q 90 ", quotedPath(dir / "quarters.png"), " -o ", quotedPath(dir / "good.heic")}));
  const std::vector<std::uint8_t> good = testing::fileBytes(dir / "good.heic");
  ASSERT_GT(good.size(), 400u);
  // The coded picture sits in the mdat box at the end; the boxes describing it come first.
  const std::string text(good.begin(), good.end());
  const std::size_t mdat = text.rfind("mdat");
  ASSERT_NE(mdat, std::string::npos);

  std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(mdat + 40));
  std::vector<std::uint8_t> broken = good;
  // The HEVC stream garbled from its first unit's header on (the unit's length stays). Garbage further
  // into a slice is another matter: the decoder makes pixels of it without a word, as libheif's own
  // tools do.
  for (std::size_t i = mdat + 8; i < broken.size(); ++i) broken[i] = static_cast<std::uint8_t>(i * 97 + 13);
  std::vector<std::uint8_t> noStream = good;
  for (std::size_t i = mdat + 4; i < noStream.size(); ++i) noStream[i] = 0xFF;

  for (const auto& [name, bytes] : {std::pair{"cut", cut}, std::pair{"broken stream", broken}, std::pair{"no stream", noStream}}) {
    SCOPED_TRACE(name);
    try {
      const DecodedPicture picture = decodePicture(bytes.data(), bytes.size());
      ADD_FAILURE() << "a damaged HEIC was read as a " << picture.bitmap.width() << "×" << picture.bitmap.height()
                    << " picture";
    } catch (const ImagingError& e) {
      EXPECT_EQ(e.kind(), ImagingErrorKind::CorruptData) << e.what();
      const std::string message = e.what();
      EXPECT_NE(message.find("HEIF"), std::string::npos) << message;
      // No library text (English words) reaches the user.
      EXPECT_EQ(message.find("error"), std::string::npos) << message;
    }
  }
}

TEST(HeifSniffing, BrandsTellHeifFromAvif) {
  auto ftyp = [](const std::string& major, const std::string& compatible) {
    const std::string box = std::string("\0\0\0\x18" "ftyp", 8) + major + std::string(4, '\0') + compatible;
    return std::vector<std::uint8_t>(box.begin(), box.end());
  };
  EXPECT_EQ(codecs::sniffFormat(ftyp("heic", "mif1heic").data(), 24), PictureFormat::Heif);
  EXPECT_EQ(codecs::sniffFormat(ftyp("mif1", "mif1heic").data(), 24), PictureFormat::Heif);
  EXPECT_EQ(codecs::sniffFormat(ftyp("avif", "mif1avif").data(), 24), PictureFormat::Avif);
  EXPECT_EQ(codecs::sniffFormat(ftyp("mif1", "mif1avif").data(), 24), PictureFormat::Avif);
  // An MP4 video is an ISO file too, but no picture.
  EXPECT_EQ(codecs::sniffFormat(ftyp("isom", "isomavc1").data(), 24), PictureFormat::Unknown);
}

}  // namespace
}  // namespace virmeya

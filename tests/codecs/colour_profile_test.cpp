// Embedded colour profiles: a tagged picture is read as lcms's own tificc converts it to sRGB
// (relative colorimetric, black-point compensation), whichever format carries the profile; a profile
// that cannot be used leaves the pixels as stored, with a notice.
#include <lcms2.h>
#include <zlib.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "codecs/colour_profiles.h"
#include "codecs/test_pictures.h"
#include "codecs/tool_fixtures.h"
#include "imaging/codecs/codecs.h"

namespace virmeya {
namespace {

using testing::displayP3Profile;
using testing::profileWith;
using testing::quotedPath;
using testing::run;

// A PNG with an iCCP chunk right after its header (our writer never adds one).
std::vector<std::uint8_t> withIccChunk(const std::vector<std::uint8_t>& png, const std::vector<std::uint8_t>& profile) {
  uLongf packedSize = compressBound(static_cast<uLong>(profile.size()));
  std::vector<std::uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, profile.data(), static_cast<uLong>(profile.size()), 9);
  std::vector<std::uint8_t> chunk = {'i', 'C', 'C', 'P', 'i', 'c', 'c', 0, 0};
  chunk.insert(chunk.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
  const std::uint32_t length = static_cast<std::uint32_t>(chunk.size() - 4);
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size())));
  std::vector<std::uint8_t> out(png.begin(), png.begin() + 33);  // signature and IHDR
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(length >> shift));
  out.insert(out.end(), chunk.begin(), chunk.end());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(crc >> shift));
  out.insert(out.end(), png.begin() + 33, png.end());
  return out;
}

class ColourProfiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"tificc", "exiv2", "webpmux"}) {
      if (!testing::haveTool(tool)) GTEST_SKIP() << tool << " is missing (scripts/setup.sh installs it)";
    }
  }
  // `name`.tif holding `picture` tagged with `profile` (exiv2 takes the profile from name.icc).
  std::filesystem::path taggedTiff(const std::string& name, const Bitmap& picture, const std::vector<std::uint8_t>& profile) {
    const std::filesystem::path tif = dir / (name + ".tif");
    writePicture(picture, tif);
    testing::writeBytes(dir / (name + ".icc"), profile);
    EXPECT_TRUE(run({"exiv2 -iC ", quotedPath(tif)}));
    return tif;
  }
  // What tificc makes of a tagged TIFF, read back (its output carries no profile).
  Bitmap reference(const std::filesystem::path& tagged) {
    const std::filesystem::path out = dir / (tagged.stem().string() + "-srgb.tif");
    EXPECT_TRUE(run({"tificc -t1 -b ", quotedPath(tagged), " ", quotedPath(out)}));
    return readPicture(out).bitmap;
  }
  testing::TempDir dir;
};

TEST_F(ColourProfiles, TaggedPicturesAreConvertedAsTificcDoes) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> profiles = {{"p3", displayP3Profile()}};
  const std::filesystem::path adobe = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
  if (std::filesystem::exists(adobe)) profiles.emplace_back("adobe", testing::fileBytes(adobe));
  const Bitmap picture = testing::gradientPicture(48, 32);
  for (const auto& [name, profile] : profiles) {
    SCOPED_TRACE(name);
    const std::filesystem::path tiff = taggedTiff(name, picture, profile);
    const Bitmap expected = reference(tiff);
    // The profile changes these colours visibly, so converting at all is what is tested.
    ASSERT_GT(testing::maxDifference(expected, picture), 4);

    const DecodedPicture fromTiff = readPicture(tiff);
    EXPECT_EQ(fromTiff.iccProfile, profile);
    EXPECT_TRUE(fromTiff.notice.empty());
    EXPECT_LE(testing::maxDifference(fromTiff.bitmap, expected), 1) << "TIFF";

    const std::vector<std::uint8_t> png = withIccChunk(encodePicture(picture, PictureFormat::Png), profile);
    EXPECT_LE(testing::maxDifference(decodePicture(png.data(), png.size()).bitmap, expected), 1) << "PNG";

    WriteOptions lossless;
    lossless.webp.lossless = true;
    writePicture(picture, dir / "plain.webp", lossless);
    testing::writeBytes(dir / "profile.icc", profile);
    ASSERT_TRUE(run({"webpmux -set icc ", quotedPath(dir / "profile.icc"), " ", quotedPath(dir / "plain.webp"), " -o ",
                     quotedPath(dir / "tagged.webp")}));
    EXPECT_LE(testing::maxDifference(readPicture(dir / "tagged.webp").bitmap, expected), 1) << "WebP";

    // A JPEG's own pixels are what its decoder makes; tificc converts those.
    writePicture(picture, dir / "photo.jpg");
    const Bitmap decoded = readPicture(dir / "photo.jpg").bitmap;
    testing::writeBytes(dir / "photo.icc", profile);
    ASSERT_TRUE(run({"exiv2 -iC ", quotedPath(dir / "photo.jpg")}));
    const Bitmap jpegExpected = reference(taggedTiff(name + "-jpeg", decoded, profile));
    EXPECT_LE(testing::maxDifference(readPicture(dir / "photo.jpg").bitmap, jpegExpected), 1) << "JPEG";
  }
}

TEST_F(ColourProfiles, ABrokenProfileIsIgnoredWithANotice) {
  const Bitmap picture = testing::gradientPicture(48, 32);
  std::vector<std::uint8_t> profile = displayP3Profile();
  // The header stays (it is still recognisably a profile); the tag table and the tags are garbled.
  for (std::size_t i = 128; i < profile.size(); ++i) profile[i] = static_cast<std::uint8_t>(i * 131 + 7);
  std::vector<std::uint8_t> cut = displayP3Profile();
  cut.resize(60);
  for (const auto& [name, bad] : {std::pair{"garbled", profile}, std::pair{"cut", cut}}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> png = withIccChunk(encodePicture(picture, PictureFormat::Png), bad);
    const DecodedPicture read = decodePicture(png.data(), png.size());
    EXPECT_TRUE(read.bitmap.samePixels(picture));
    EXPECT_FALSE(read.incomplete);
    EXPECT_NE(read.notice.find("профиль"), std::string::npos) << read.notice;

    if (std::string(name) == "cut") continue;  // exiv2 will not embed a profile shorter than its header
    const DecodedPicture fromTiff = readPicture(taggedTiff(name, picture, bad));
    EXPECT_TRUE(fromTiff.bitmap.samePixels(picture));
    EXPECT_NE(fromTiff.notice.find("профиль"), std::string::npos) << fromTiff.notice;
  }
}

TEST_F(ColourProfiles, AnSrgbProfileLeavesThePixelsAlone) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(srgb, nullptr, &size);
  std::vector<std::uint8_t> profile(size);
  cmsSaveProfileToMem(srgb, profile.data(), &size);
  cmsCloseProfile(srgb);
  const Bitmap picture = testing::gradientPicture(48, 32);
  const std::vector<std::uint8_t> png = withIccChunk(encodePicture(picture, PictureFormat::Png), profile);
  const DecodedPicture read = decodePicture(png.data(), png.size());
  EXPECT_TRUE(read.bitmap.samePixels(picture));
  EXPECT_TRUE(read.notice.empty());
}

// AVIF describes its colours by numbers (an nclx box: primaries, transfer, matrix) instead of a
// profile. Lossless files with the identity matrix keep the RGB samples exact, so the conversion alone
// is compared.
TEST_F(ColourProfiles, NclxColoursAreConvertedAsTheMatchingProfileWouldBe) {
  if (!testing::haveTool("avifenc")) GTEST_SKIP() << "avifenc is missing (scripts/setup.sh installs it)";
  const Bitmap picture = testing::gradientPicture(48, 32);
  writePicture(picture, dir / "plain.png");
  const auto avif = [&](const std::string& cicp) {
    std::string name = "nclx-" + cicp + ".avif";
    std::replace(name.begin(), name.end(), '/', '-');
    const std::filesystem::path out = dir / name;
    EXPECT_TRUE(run({"avifenc -l --cicp ", cicp, " ", quotedPath(dir / "plain.png"), " ", quotedPath(out),
                     " >/dev/null 2>&1"}));
    return readPicture(out);
  };

  // Display P3 (12) and BT.2020 (9) primaries with the sRGB (13) and BT.709 (1) curves.
  const std::pair<const char*, std::vector<std::uint8_t>> converted[] = {
      {"12/13/0", displayP3Profile()},
      {"9/1/0", profileWith({{0.708, 0.292, 1.0}, {0.170, 0.797, 1.0}, {0.131, 0.046, 1.0}})},
  };
  for (const auto& [cicp, profile] : converted) {
    SCOPED_TRACE(cicp);
    const Bitmap expected = reference(taggedTiff(std::string("ref") + cicp[0], picture, profile));
    ASSERT_GT(testing::maxDifference(expected, picture), 4);
    const DecodedPicture read = avif(cicp);
    EXPECT_TRUE(read.notice.empty()) << read.notice;
    EXPECT_LE(testing::maxDifference(read.bitmap, expected), 1);
  }

  // sRGB itself, and colours left unspecified: nothing to do.
  for (const char* cicp : {"1/13/0", "2/2/0"}) {
    const DecodedPicture read = avif(cicp);
    EXPECT_TRUE(read.bitmap.samePixels(picture)) << cicp;
    EXPECT_TRUE(read.iccProfile.empty()) << cicp;
    EXPECT_TRUE(read.notice.empty()) << cicp;
  }

  // CIE XYZ primaries with the SMPTE 428 curve: opened as stored, and said so.
  const DecodedPicture unknown = avif("10/17/0");
  EXPECT_TRUE(unknown.bitmap.samePixels(picture));
  EXPECT_NE(unknown.notice.find("не поддерживается"), std::string::npos) << unknown.notice;
}

// High dynamic range: a grey ramp in BT.2020 with the PQ or HLG curve comes out as a grey ramp, black
// staying black, the reference white (203 cd/m²: PQ signal 0.58, HLG 0.75) light but below full white,
// brighter signals rolled off towards white instead of clipped.
TEST_F(ColourProfiles, HdrGreysStayGreyAndRollOffTowardsWhite) {
  if (!testing::haveTool("avifenc")) GTEST_SKIP() << "avifenc is missing (scripts/setup.sh installs it)";
  Bitmap ramp(256, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 256; ++x) ramp.setPixel(x, y, rgb(x, x, x));
  }
  writePicture(ramp, dir / "ramp.png");
  const struct {
    const char* cicp;
    int referenceWhite;  // the signal of 203 cd/m², in 8 bits
  } cases[] = {{"9/16/0", 148}, {"9/18/0", 191}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cicp);
    std::string name = std::string("hdr-") + c.cicp + ".avif";
    std::replace(name.begin(), name.end(), '/', '-');
    const std::filesystem::path out = dir / name;
    ASSERT_TRUE(run({"avifenc -l --cicp ", c.cicp, " ", quotedPath(dir / "ramp.png"), " ", quotedPath(out),
                     " >/dev/null 2>&1"}));
    const DecodedPicture read = readPicture(out);
    ASSERT_EQ(read.bitmap.width(), 256);
    EXPECT_TRUE(read.notice.empty()) << read.notice;
    int previous = 0;
    for (int x = 0; x < 256; ++x) {
      const Bgr p = read.bitmap.pixel(x, 1);
      ASSERT_LE(std::abs(p.r - p.g) + std::abs(p.g - p.b), 2) << "not grey at " << x;
      ASSERT_GE(p.g, previous) << "darker at " << x;
      previous = p.g;
    }
    EXPECT_LE(read.bitmap.pixel(0, 1).g, 1);
    const int white = read.bitmap.pixel(c.referenceWhite, 1).g;
    EXPECT_GE(white, 225);
    EXPECT_LE(white, 250);
    // Between the reference white and the brightest signal the picture still changes.
    EXPECT_GT(read.bitmap.pixel(255, 1).g, white);
    EXPECT_GE(read.bitmap.pixel(255, 1).g, 250);
  }
}

}  // namespace
}  // namespace virmeya

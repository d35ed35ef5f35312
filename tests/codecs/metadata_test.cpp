// Metadata kept: EXIF, XMP and IPTC of the opened file go into the saved JPEG, TIFF, PNG and WebP with
// the orientation upright, the new pixel size and a fresh thumbnail; GPS goes when asked; a photo
// without metadata gets none. And export under a size: the highest quality that fits.
#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include "codecs/test_pictures.h"
#include "codecs/tool_fixtures.h"
#include "imaging/codecs/codecs.h"

namespace virmeya {
namespace {

using testing::quotedPath;
using testing::run;

struct Listing {
  Exiv2::ExifData exif;
  Exiv2::XmpData xmp;
  Exiv2::IptcData iptc;
  std::string exifValue(const char* key) const {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string() : it->toString();
  }
  bool hasGps() const {
    for (const auto& d : exif) {
      if (d.groupName() == "GPSInfo") return true;
    }
    for (const auto& d : xmp) {
      if (d.key().rfind("Xmp.exif.GPS", 0) == 0) return true;
    }
    return false;
  }
};

Listing listing(const std::filesystem::path& path) {
  auto image = Exiv2::ImageFactory::open(path.string());
  image->readMetadata();
  return Listing{image->exifData(), image->xmpData(), image->iptcData()};
}

class KeptMetadata : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"exiv2", "heif-enc"}) {
      if (!testing::haveTool(tool)) GTEST_SKIP() << tool << " is missing (scripts/setup.sh installs it)";
    }
    // A camera's photo: 64 × 48 stored, to be turned a quarter (orientation 6), with camera, date,
    // place, an XMP title and IPTC keywords.
    writePicture(testing::smoothPicture(64, 48), camera);
    ASSERT_TRUE(run({"exiv2 -M'set Exif.Image.Make Камера-Тест' -M'set Exif.Image.Model VX-1' "
                     "-M'set Exif.Image.Orientation 6' -M'set Exif.Photo.DateTimeOriginal 2024:06:01 12:30:00' "
                     "-M'set Exif.Photo.PixelXDimension 64' -M'set Exif.Photo.PixelYDimension 48' "
                     "-M'set Exif.GPSInfo.GPSLatitudeRef N' -M'set Exif.GPSInfo.GPSLatitude 55/1 45/1 0/1' "
                     "-M'set Exif.GPSInfo.GPSLongitudeRef E' -M'set Exif.GPSInfo.GPSLongitude 37/1 37/1 0/1' "
                     "-M'set Xmp.dc.title Закат' -M'set Xmp.exif.GPSLatitude 55,45.0N' "
                     "-M'add Iptc.Application2.Keywords море' ",
                     quotedPath(camera)}));
  }
  testing::TempDir dir;
  std::filesystem::path camera = dir / "camera.jpg";
};

TEST_F(KeptMetadata, SurvivesASaveInEveryFormatThatHoldsIt) {
  const PhotoMetadata metadata = readMetadata(camera);
  ASSERT_FALSE(metadata.exif.empty());
  ASSERT_FALSE(metadata.xmp.empty());
  ASSERT_FALSE(metadata.iptc.empty());
  const DecodedPicture photo = readPicture(camera);
  ASSERT_EQ(photo.bitmap.width(), 48);  // upright
  const Bitmap thumbnail = testing::smoothPicture(16, 21);
  for (const bool dropGps : {false, true}) {
    for (const char* name : {"out.jpg", "out.tif", "out.png", "out.webp"}) {
      SCOPED_TRACE(std::string(name) + (dropGps ? " without GPS" : ""));
      WriteOptions options;
      options.metadata = &metadata;
      options.dropGps = dropGps;
      options.thumbnail = &thumbnail;
      writePicture(photo.bitmap, dir / name, options);
      // The picture itself is unharmed and reads upright as it is.
      const DecodedPicture back = readPicture(dir / name);
      EXPECT_EQ(back.bitmap.width(), 48);
      EXPECT_EQ(back.orientation, 1);

      const Listing saved = listing(dir / name);
      EXPECT_EQ(saved.exifValue("Exif.Image.Make"), "Камера-Тест");
      EXPECT_EQ(saved.exifValue("Exif.Image.Model"), "VX-1");
      EXPECT_EQ(saved.exifValue("Exif.Photo.DateTimeOriginal"), "2024:06:01 12:30:00");
      EXPECT_EQ(saved.exifValue("Exif.Image.Orientation"), "1");
      EXPECT_EQ(saved.exifValue("Exif.Photo.PixelXDimension"), "48");
      EXPECT_EQ(saved.exifValue("Exif.Photo.PixelYDimension"), "64");
      EXPECT_EQ(saved.hasGps(), !dropGps);
      const auto title = saved.xmp.findKey(Exiv2::XmpKey("Xmp.dc.title"));
      ASSERT_NE(title, saved.xmp.end());
      EXPECT_NE(title->toString().find("Закат"), std::string::npos);
      if (std::string(name) != "out.webp") {  // WebP has no place for IPTC
        const auto keywords = saved.iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Keywords"));
        ASSERT_NE(keywords, saved.iptc.end());
        EXPECT_EQ(keywords->toString(), "море");
      }
      // The thumbnail is the fresh one, not the camera's.
      const Exiv2::DataBuf thumb = Exiv2::ExifThumbC(saved.exif).copy();
      ASSERT_GT(thumb.size_, 0);
      const DecodedPicture small = decodePicture(thumb.pData_, static_cast<std::size_t>(thumb.size_));
      EXPECT_EQ(small.bitmap.width(), 16);
      EXPECT_EQ(small.bitmap.height(), 21);
    }
  }
}

TEST_F(KeptMetadata, APhotoFromAHeicKeepsItsExif) {
  ASSERT_TRUE(run({"heif-enc -q 80 ", quotedPath(camera), " -o ", quotedPath(dir / "phone.heic")}));
  const PhotoMetadata metadata = readMetadata(dir / "phone.heic");
  ASSERT_FALSE(metadata.exif.empty());
  WriteOptions options;
  options.metadata = &metadata;
  const DecodedPicture photo = readPicture(dir / "phone.heic");
  writePicture(photo.bitmap, dir / "from-phone.jpg", options);
  const Listing saved = listing(dir / "from-phone.jpg");
  EXPECT_EQ(saved.exifValue("Exif.Image.Make"), "Камера-Тест");
  EXPECT_EQ(saved.exifValue("Exif.Image.Orientation"), "1");
  EXPECT_TRUE(saved.hasGps());
}

TEST_F(KeptMetadata, NothingIsInventedForAPhotoWithout) {
  writePicture(testing::smoothPicture(32, 24), dir / "bare.png");
  const PhotoMetadata metadata = readMetadata(dir / "bare.png");
  EXPECT_TRUE(metadata.empty());
  WriteOptions options;
  options.metadata = &metadata;
  for (const char* name : {"bare-out.png", "bare-out.tif", "bare-out.webp"}) {
    writePicture(testing::smoothPicture(32, 24), dir / name, options);
    // A TIFF's own structure is EXIF to exiv2; nothing about a camera or a place may appear.
    const Listing saved = listing(dir / name);
    for (const auto& tag : saved.exif) {
      EXPECT_EQ(tag.groupName(), "Image") << name << ": " << tag.key();
      EXPECT_NE(tag.key(), "Exif.Image.Make") << name;
    }
    EXPECT_TRUE(saved.xmp.empty()) << name;
  }
  // A damaged file costs its metadata, never an exception.
  testing::writeBytes(dir / "junk.jpg", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42});
  EXPECT_TRUE(readMetadata(dir / "junk.jpg").empty());
}

TEST(JpegFit, FindsTheHighestQualityThatFits) {
  const Bitmap picture = testing::smoothPicture(160, 120);
  std::vector<std::size_t> sizes(101);
  for (int q = kJpegFitMinQuality; q <= 100; ++q) sizes[q] = encodeJpeg(picture, JpegOptions{q, 0, false}).size();
  const auto encode = [&](int q) { return encodeJpeg(picture, JpegOptions{q, 0, false}); };
  // Targets between the smallest and the largest file, and both ends.
  for (const std::size_t target : {sizes[100] + 10, sizes[100], sizes[95] - 1, sizes[80], sizes[50] + 7,
                                   sizes[20], sizes[6], sizes[5]}) {
    SCOPED_TRACE(target);
    const JpegFit fit = fitJpegSize(target, encode);
    ASSERT_TRUE(fit.fits);
    EXPECT_LE(fit.encodes, 8);
    EXPECT_LE(fit.file.size(), target);
    EXPECT_EQ(fit.file.size(), sizes[static_cast<std::size_t>(fit.quality)]);
    if (fit.quality < 100) {
      EXPECT_GT(sizes[static_cast<std::size_t>(fit.quality) + 1], target);
    }
  }
  const JpegFit tooSmall = fitJpegSize(sizes[5] - 1, encode);
  EXPECT_FALSE(tooSmall.fits);
  EXPECT_EQ(tooSmall.quality, kJpegFitMinQuality);
  EXPECT_EQ(tooSmall.file.size(), sizes[5]);
  EXPECT_LE(tooSmall.encodes, 8);
}

}  // namespace
}  // namespace virmeya

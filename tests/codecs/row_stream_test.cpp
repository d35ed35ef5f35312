// The format change by rows: the file it makes is the one reading the picture whole and writing it
// makes, byte for byte; what it cannot do by rows it leaves alone; damage and failures are told as the
// whole-picture path tells them.
#include <cstdio>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "codecs/colour_profiles.h"
#include "codecs/libjpeg_writer.h"
#include "codecs/test_pictures.h"
#include "imaging/codecs/codecs.h"
#include "imaging/errors.h"

namespace virmeya {
namespace {

using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;
using testing::displayP3Profile;

// Reads a whole file; one that cannot be opened gives an empty vector, which the first test
// asserts against.
Bytes fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A JPEG made by libjpeg itself: grey or colour, baseline or progressive, with a colour profile when
// one is given.
Bytes libjpegFile(const Bitmap& picture, bool grey, bool progressive, const Bytes& profile = {}) {
  // Channel k of pixel (x, y) from the bitmap's three-byte BGR row; a grey file takes byte 1,
  // green, for its single channel, the same byte rawPgm writes.
  const auto sample = [&picture, grey](int x, int y, int k) { return picture.row(y)[3 * x + (grey ? 1 : k)]; };
  // The profile goes in a callback of its own: libjpeg accepts jpeg_write_icc_profile only after
  // jpeg_start_compress, whereas quality and progression are set before it.
  return testing::libjpegEncode(
      picture.width(), picture.height(), grey ? 1 : 3, grey ? JCS_GRAYSCALE : JCS_EXT_BGR, sample,
      [progressive](jpeg_compress_struct& c) {
        jpeg_set_quality(&c, 90, TRUE);
        if (progressive) jpeg_simple_progression(&c);
      },
      [&profile](jpeg_compress_struct& c) {
        if (!profile.empty()) jpeg_write_icc_profile(&c, profile.data(), static_cast<unsigned>(profile.size()));
      });
}

Bytes rawPgm(const Bitmap& picture) {
  char header[64];
  // Binary PGM header with each field on its own line: for photo() it reads P5, then 101 37, then
  // 255; one unpadded byte per pixel follows.
  const int length = std::snprintf(header, sizeof header, "P5\n%d %d\n255\n", picture.width(), picture.height());
  Bytes file(header, header + length);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) file.push_back(picture.pixel(x, y).g);
  }
  return file;
}

// Bytes that are no profile at all.
Bytes brokenProfile() {
  Bytes bytes(300);
  // Filler from i * 37 + 11 truncated to a byte, so every call, and both paths, see the same 300
  // bytes.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return bytes;
}

// 101 × 37: rows not a multiple of a band, an odd width (the bitmap's rows are padded, the files' not).
const Bitmap& photo() {
  // A function-local static, built on the first call and shared by every case, so all inputs come
  // from identical pixels.
  static const Bitmap picture = testing::smoothPicture(101, 37);
  return picture;
}

// What readPicture and writePicture make of `in`, the metadata carried as the command line does.
Bytes wholePath(const std::filesystem::path& in, const std::filesystem::path& out, WriteOptions options,
                DecodedPicture& picture) {
  picture = readPicture(in);
  PhotoMetadata metadata = readMetadata(in);
  // srgb is set only when the file had a profile and reading left no notice, that is when the
  // profile was applied; a broken profile leaves a notice and srgb false.
  metadata.srgb = !picture.iccProfile.empty() && picture.notice.empty();
  // options arrives by value, so the pointer to this local metadata never reaches the caller and
  // serves only the writePicture call below.
  options.metadata = &metadata;
  writePicture(picture.bitmap, out, options);
  return fileBytes(out);
}

// Each case: a name for the trace, a captureless lambda turned into a plain function pointer that
// makes the input bytes, the extensions that pick the input and output formats, and JPEG options,
// left as {} where the output is not JPEG.
struct Case {
  const char* name;
  Bytes (*input)();
  const char* inExt;
  const char* outExt;
  JpegOptions jpeg;
};

const Case kCases[] = {
    {"JPEG to PPM", [] { return encodeJpeg(photo(), JpegOptions{90, 0, false}); }, "jpg", "ppm", {}},
    {"progressive JPEG to PPM", [] { return libjpegFile(photo(), false, true); }, "jpg", "ppm", {}},
    {"grey JPEG to PPM", [] { return libjpegFile(photo(), true, false); }, "jpg", "ppm", {}},
    {"PPM to JPEG", [] { return encodePicture(photo(), PictureFormat::Pnm); }, "ppm", "jpg", {75, 0, false}},
    {"PPM to JPEG smoothed, optimised", [] { return encodePicture(photo(), PictureFormat::Pnm); }, "ppm", "jpg",
     {60, 30, true}},
    {"PGM to JPEG", [] { return rawPgm(photo()); }, "pgm", "jpg", {85, 0, false}},
    {"JPEG to JPEG", [] { return encodeJpeg(photo(), JpegOptions{95, 0, false}); }, "jpg", "jpg", {70, 0, false}},
    {"JPEG with EXIF to JPEG", [] {
       const Bitmap thumbnail = testing::smoothPicture(20, 8);
       return encodeJpeg(photo(), JpegOptions{95, 0, false}, &thumbnail);
     }, "jpg", "jpg", {80, 0, false}},
    {"JPEG to PNG", [] { return encodeJpeg(photo(), JpegOptions{90, 0, false}); }, "jpg", "png", {}},
    {"PPM to PNG", [] { return encodePicture(photo(), PictureFormat::Pnm); }, "ppm", "png", {}},
    {"PPM to PPM", [] { return encodePicture(photo(), PictureFormat::Pnm); }, "ppm", "ppm", {}},
    // The profile converts the rows to sRGB; the JPEG and PNG written say sRGB.
    {"P3 JPEG to PPM", [] { return libjpegFile(photo(), false, false, displayP3Profile()); }, "jpg", "ppm", {}},
    {"P3 JPEG to JPEG", [] { return libjpegFile(photo(), false, false, displayP3Profile()); }, "jpg", "jpg",
     {90, 0, false}},
    {"P3 JPEG to PNG", [] { return libjpegFile(photo(), false, false, displayP3Profile()); }, "jpg", "png", {}},
    {"JPEG with a broken profile to JPEG", [] { return libjpegFile(photo(), false, false, brokenProfile()); },
     "jpg", "jpg", {90, 0, false}},
};

TEST(RowStream, MakesTheFileTheWholePictureMakes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh temporary folder per case, so no file from an earlier case is read or overwritten.
    TempDir dir;
    const std::filesystem::path in = dir / (std::string("in.") + c.inExt);
    writeBytes(in, c.input());
    WriteOptions options;
    options.jpeg = c.jpeg;
    DecodedPicture whole;
    // The reference bytes come from the whole-picture path, which also fills whole so the report's
    // profile and notice can be compared with it.
    const Bytes expected = wholePath(in, dir / (std::string("whole.") + c.outExt), options, whole);
    ASSERT_FALSE(expected.empty());

    // The row path gets the metadata as readMetadata left it, without the srgb setting wholePath
    // makes, and must still produce the same bytes.
    const PhotoMetadata metadata = readMetadata(in);
    options.metadata = &metadata;
    DecodedPicture report;
    ASSERT_TRUE(convertPictureByRows(in, dir / (std::string("rows.") + c.outExt), options, report));
    EXPECT_FALSE(report.incomplete);
    // The report carries what reading found, never the pixels: its bitmap stays empty.
    EXPECT_TRUE(report.bitmap.empty());
    EXPECT_EQ(report.iccProfile, whole.iccProfile);
    EXPECT_EQ(report.notice, whole.notice);
    // The report names the input format: JPEG for the .jpg cases, PNM for both .ppm and .pgm.
    EXPECT_EQ(report.format, std::string(c.inExt) == "jpg" ? PictureFormat::Jpeg : PictureFormat::Pnm);
    const Bytes streamed = fileBytes(dir / (std::string("rows.") + c.outExt));
    // Size first, so a mismatch shows two lengths; the full comparison uses == inside EXPECT_TRUE
    // rather than printing both vectors.
    EXPECT_EQ(streamed.size(), expected.size());
    EXPECT_TRUE(streamed == expected);
  }
}

// The same photo three ways: with a Display P3 profile, with none, and with bytes that are no
// profile.
TEST(RowStream, ProfilesAreAppliedAndTold) {
  TempDir dir;
  writeBytes(dir / "p3.jpg", libjpegFile(photo(), false, false, displayP3Profile()));
  writeBytes(dir / "plain.jpg", libjpegFile(photo(), false, false));
  writeBytes(dir / "broken.jpg", libjpegFile(photo(), false, false, brokenProfile()));
  DecodedPicture report;
  ASSERT_TRUE(convertPictureByRows(dir / "p3.jpg", dir / "p3.ppm", WriteOptions{}, report));
  EXPECT_TRUE(report.notice.empty());
  ASSERT_TRUE(convertPictureByRows(dir / "plain.jpg", dir / "plain.ppm", WriteOptions{}, report));
  // Converting at all is what is tested here; how exactly, the colour profile tests tell.
  EXPECT_GT(testing::maxDifference(readPicture(dir / "p3.ppm").bitmap, readPicture(dir / "plain.ppm").bitmap), 4);
  ASSERT_TRUE(convertPictureByRows(dir / "broken.jpg", dir / "broken.ppm", WriteOptions{}, report));
  // A broken profile is reported in the notice, and its rows go out unconverted, pixel for pixel
  // the same as from the file without a profile.
  EXPECT_NE(report.notice.find("профиль"), std::string::npos) << report.notice;
  EXPECT_TRUE(readPicture(dir / "broken.ppm").bitmap.samePixels(readPicture(dir / "plain.ppm").bitmap));
}

TEST(RowStream, CarriesTheMetadataIntoTheFile) {
  TempDir dir;
  // The thumbnail goes into the EXIF, which is asserted present in the input before converting;
  // the output must carry EXIF too.
  const Bitmap thumbnail = testing::smoothPicture(20, 8);
  writeBytes(dir / "in.jpg", encodeJpeg(photo(), JpegOptions{95, 0, false}, &thumbnail));
  const PhotoMetadata metadata = readMetadata(dir / "in.jpg");
  ASSERT_FALSE(metadata.exif.empty());
  WriteOptions options;
  options.metadata = &metadata;
  DecodedPicture report;
  ASSERT_TRUE(convertPictureByRows(dir / "in.jpg", dir / "out.jpg", options, report));
  EXPECT_FALSE(readMetadata(dir / "out.jpg").exif.empty());
}

// Turned 90° by its EXIF orientation: the file as stored is on its side.
Bytes sideways() {
  Bytes jpeg = encodeJpeg(photo(), JpegOptions{90, 0, false});
  // An APP1 block holding a little-endian TIFF header and one IFD entry: Orientation = 6.
  const std::uint8_t app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                               1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  // Offset 2 is just past the two-byte SOI marker that opens every JPEG, so the APP1 block becomes
  // the first segment.
  jpeg.insert(jpeg.begin() + 2, std::begin(app1), std::end(app1));
  return jpeg;
}

TEST(RowStream, LeavesAloneWhatNeedsTheWholePicture) {
  TempDir dir;
  writeBytes(dir / "sideways.jpg", sideways());
  // Checked first, so a failure below means the row path accepted a case it should decline, not
  // that the input lacked its orientation.
  ASSERT_EQ(readPicture(dir / "sideways.jpg").orientation, 6);
  writeBytes(dir / "plain.ppm", encodePicture(photo(), PictureFormat::Pnm));
  writeBytes(dir / "plain.png", encodePicture(photo(), PictureFormat::Png));
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"sideways.jpg", "out.ppm"},  // the orientation turns the whole picture
      {"plain.ppm", "out.bmp"},     // BMP stores its rows bottom up
      {"plain.ppm", "out.webp"},
      {"plain.png", "out.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " → " + c.out);
    DecodedPicture report;
    // Each case must be declined with false and leave no output file behind.
    EXPECT_FALSE(convertPictureByRows(dir / c.in, dir / c.out, WriteOptions{}, report));
    EXPECT_FALSE(std::filesystem::exists(dir / c.out));
  }
}

TEST(RowStream, TruncatedJpegIsWrittenAndReportedAsTheWholePathDoes) {
  TempDir dir;
  const Bytes jpeg = encodeJpeg(photo(), JpegOptions{90, 0, false});
  // Cut to 60% of the file, rounded down by the integer arithmetic size * 6 / 10.
  writeBytes(dir / "cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 6 / 10)));
  // The whole path decodes what it can and marks the picture incomplete; its PPM is the reference
  // for the row path's file and warning.
  const DecodedPicture whole = readPicture(dir / "cut.jpg");
  ASSERT_TRUE(whole.incomplete);
  writePicture(whole.bitmap, dir / "whole.ppm");

  DecodedPicture report;
  ASSERT_TRUE(convertPictureByRows(dir / "cut.jpg", dir / "rows.ppm", WriteOptions{}, report));
  EXPECT_TRUE(report.incomplete);
  EXPECT_EQ(report.warning, whole.warning);
  EXPECT_TRUE(fileBytes(dir / "rows.ppm") == fileBytes(dir / "whole.ppm"));
}

TEST(RowStream, FailuresSayWhatTheWholePathSays) {
  TempDir dir;
  Bytes ppm = encodePicture(photo(), PictureFormat::Pnm);
  // 500 bytes short, so the header is whole but the rows run out.
  ppm.resize(ppm.size() - 500);
  writeBytes(dir / "short.ppm", ppm);
  writeBytes(dir / "good.ppm", encodePicture(photo(), PictureFormat::Pnm));
  const Bytes jpeg = encodeJpeg(photo(), JpegOptions{});
  writeBytes(dir / "header-cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + 100));

  const struct {
    const char* in;
    std::filesystem::path out;
    ImagingErrorKind kind;
  } cases[] = {
      {"short.ppm", dir / "out.jpg", ImagingErrorKind::CorruptData},
      {"header-cut.jpg", dir / "out.ppm", ImagingErrorKind::CorruptData},
      {"missing.jpg", dir / "out.png", ImagingErrorKind::ReadFailed},
      {"good.ppm", dir / "no-such-folder" / "out.jpg", ImagingErrorKind::WriteFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::string expected;
    try {
      // The expected message is whatever the whole path throws for the same input and output, from
      // reading or from writing.
      writePicture(readPicture(dir / c.in).bitmap, c.out);
    } catch (const ImagingError& e) {
      expected = e.what();
    }
    ASSERT_FALSE(expected.empty());
    try {
      DecodedPicture report;
      convertPictureByRows(dir / c.in, c.out, WriteOptions{}, report);
      // Reached only if the call returned, whether with true or false.
      ADD_FAILURE() << "converted";
    } catch (const ImagingError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_EQ(std::string(e.what()), expected);
    }
    EXPECT_FALSE(std::filesystem::exists(c.out));
    // The folder must hold only the three inputs written above, short.ppm, good.ppm and
    // header-cut.jpg; missing.jpg never existed, and no output or partial file may remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3) << "a file left behind";
  }
}

}  // namespace
}  // namespace virmeya

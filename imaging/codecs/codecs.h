// Picture files: reading by content (magic bytes), writing by extension, atomically.
// Every failure is an ImagingError whose message names the file and the reason in the user's words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace virmeya {

enum class PictureFormat { Unknown, Jpeg, Png, Tiff, Gif, Bmp, Pcx, Ico, Cur, Tga, Pnm, Wbmp, Webp, Heif, Avif };

// Short upper-case name: "JPEG", "PNG", "TIFF", "GIF", "BMP", "PCX", "ICO", "CUR", "TGA", "PNM", "WBMP",
// "WEBP", "HEIF", "AVIF".
const char* formatName(PictureFormat format);

struct DecodedPicture {
  Bitmap bitmap;              // 24-bit pixels; the alpha plane when the file carries transparency
  PictureFormat format = PictureFormat::Unknown;
  int orientation = 1;        // the EXIF orientation found (already applied to bitmap), 1 when none
  bool incomplete = false;    // the data ended early or is damaged: a missing part is left grey (JPEG, PNG,
                              // TIFF) or dark
  std::string warning;        // why it is incomplete, in the user's words
  std::vector<std::uint8_t> iccProfile;  // the colour profile the file carries, or one made from its
                                         // numeric colour description (HEIF, AVIF); already applied to
                                         // bitmap, which holds sRGB; empty when none
  std::string notice;         // something the user should know about a picture that did open (a
                              // colour profile that could not be used), in the user's words
};

struct PictureInfo {
  PictureFormat format = PictureFormat::Unknown;
  int width = 0, height = 0;  // as stored (before the EXIF orientation)
  bool alpha = false;
  int orientation = 1;
};

// Reads a picture; the format is recognised from the content, not the name.
DecodedPicture readPicture(const std::filesystem::path& path);
DecodedPicture decodePicture(const std::uint8_t* data, std::size_t size);
// The same, decoding into `into`: when into.bitmap already has the picture's size its storage is
// reused (a fresh 72 MB block can cost more than decoding a JPEG into it). Pass a spare bitmap, never
// one still shown: its pixels are overwritten even when decoding fails, and it is then left empty.
void readPicture(const std::filesystem::path& path, DecodedPicture& into);
void decodePicture(const std::uint8_t* data, std::size_t size, DecodedPicture& into);
// The header only (an icon is decoded: only its pixels tell about transparency): format, size as
// stored, alpha, EXIF orientation.
PictureInfo probePicture(const std::filesystem::path& path);
// The same from the file's first `bytes` only, for a caller that wants the size before reading the
// whole file (a JPEG's headers come first); throws like a damaged file where they do not fit.
PictureInfo probePictureHead(const std::filesystem::path& path, std::size_t bytes);

// A photo's EXIF, XMP and IPTC as found in its file, kept to be written into the files saved from it.
struct PhotoMetadata {
  std::vector<std::uint8_t> exif;  // as a TIFF structure (the payload of a JPEG's EXIF block)
  std::string xmp;                 // the XMP packet
  std::vector<std::uint8_t> iptc;  // IPTC records
  bool srgb = false;               // the file carried a colour profile and the pixels were turned into
                                   // sRGB: files saved from it say sRGB
  bool empty() const { return exif.empty() && xmp.empty() && iptc.empty() && !srgb; }
};
// The metadata of a picture file (JPEG, TIFF, PNG, WebP, HEIF, AVIF); empty when it has none or it
// cannot be read. Never throws: damaged metadata costs the metadata, not the photo.
PhotoMetadata readMetadata(const std::filesystem::path& path);

struct JpegOptions {
  int quality = 80;       // 1..100
  int smoothing = 0;      // 0..100, libjpeg's smoothing_factor
  bool optimize = false;  // optimal Huffman tables
};

struct WebpOptions {
  int quality = 80;       // 1..100, for lossy pictures
  bool lossless = false;
};

struct WriteOptions {
  JpegOptions jpeg;
  WebpOptions webp = {};
  // A small copy of the picture stored inside the file where the format has a place for one (JPEG:
  // the EXIF thumbnail; other formats ignore it). Not owned: it must outlive the write. Null = none.
  const Bitmap* thumbnail = nullptr;
  // Written into JPEG, TIFF, PNG and WebP files (other formats have no place for it) with the
  // orientation upright, the new pixel size and the fresh thumbnail. Not owned. Null = none.
  const PhotoMetadata* metadata = nullptr;
  bool dropGps = false;  // leaves out where the photo was taken (GPS and location fields)
};

// The format chosen by the name's extension (case-insensitive); Unknown when none we write.
PictureFormat formatForExtension(const std::filesystem::path& path);

// Writes by extension. Atomic: the picture goes to a temporary file in the same folder which then
// replaces the target (keeping its permissions); on any failure the target is untouched.
void writePicture(const Bitmap& bitmap, const std::filesystem::path& path, const WriteOptions& options = {});
// A format change that never holds the whole picture: `in` is read and `out` (format by its
// extension) written a band of rows at a time, with options.metadata written in as writePicture does.
// The file made is the one readPicture and writePicture would make. Returns false, having written
// nothing, when the pair cannot go by rows (formats other than raw 8-bit PGM/PPM and JPEG read and
// JPEG, PNG and PPM written; a JPEG needing its orientation applied, or CMYK). An embedded colour
// profile converts the rows to sRGB, and the file written says sRGB then (options.metadata's srgb is
// decided here). `report` tells, as readPicture does, the format, the profile, what was lost
// (incomplete, warning) and the notice; its bitmap stays empty. A failure throws ImagingError: WriteFailed with writePicture's message when
// `out` could not be written, else readPicture's.
bool convertPictureByRows(const std::filesystem::path& in, const std::filesystem::path& out,
                          const WriteOptions& options, DecodedPicture& report);
// Encodes in the given format into memory.
std::vector<std::uint8_t> encodePicture(const Bitmap& bitmap, PictureFormat format,
                                        const WriteOptions& options = {});
std::vector<std::uint8_t> encodeJpeg(const Bitmap& bitmap, const JpegOptions& options);
// The same with an EXIF block right after the start marker holding the orientation (upright) and
// `thumbnail` as a small baseline JPEG; null or empty writes none. The thumbnail is left out (never
// cut) when even at low quality it does not fit the 64 KB an EXIF block may take.
std::vector<std::uint8_t> encodeJpeg(const Bitmap& bitmap, const JpegOptions& options, const Bitmap* thumbnail);

// Export under a size: the highest quality from 5 to 100 whose file, as `encode` makes it, is at most
// maxBytes; bisection, at most eight encodes. A quality q it returns fits and q + 1 does not (unless
// q is 100).
inline constexpr int kJpegFitMinQuality = 5;
struct JpegFit {
  bool fits = false;               // false: even quality 5 makes a larger file
  int quality = 0;                 // the quality found; 5 when nothing fits
  std::vector<std::uint8_t> file;  // the file at that quality
  int encodes = 0;
};
JpegFit fitJpegSize(std::size_t maxBytes, const std::function<std::vector<std::uint8_t>(int quality)>& encode);

}  // namespace virmeya

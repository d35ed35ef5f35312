// A photo's EXIF, XMP and IPTC kept from the file it was opened from and written into the files saved
// from it (exiv2): camera, date, place and the rest survive an edit. What no longer fits the edited
// picture is put right (the orientation is upright, the pixel size is the new one, the thumbnail is
// the fresh one); nothing is ever added to a photo that came without metadata.
#include <exiv2/exiv2.hpp>

#include <fstream>
#include <memory>
#include <mutex>

#include "imaging/codecs/codec_internal.h"

namespace virmeya {

namespace {

void initialiseExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
    Exiv2::enableBMFF(true);
#endif
  });
}

// Tags that describe the old file rather than the photo: its pixel layout, its colour profile (the
// pixels are sRGB now) and its thumbnail (a fresh one replaces it).
bool describesOldFile(const Exiv2::Exifdatum& tag) {
  static const char* const kKeys[] = {
      "Exif.Image.NewSubfileType",   "Exif.Image.ImageWidth",        "Exif.Image.ImageLength",
      "Exif.Image.BitsPerSample",    "Exif.Image.Compression",       "Exif.Image.PhotometricInterpretation",
      "Exif.Image.StripOffsets",     "Exif.Image.SamplesPerPixel",   "Exif.Image.RowsPerStrip",
      "Exif.Image.StripByteCounts",  "Exif.Image.PlanarConfiguration", "Exif.Image.TileWidth",
      "Exif.Image.TileLength",       "Exif.Image.TileOffsets",       "Exif.Image.TileByteCounts",
      "Exif.Image.ExtraSamples",     "Exif.Image.SampleFormat",      "Exif.Image.InterColorProfile",
      "Exif.Image.SubIFDs",          "Exif.Image.JPEGInterchangeFormat", "Exif.Image.JPEGInterchangeFormatLength",
      "Exif.Image.Predictor",        "Exif.Image.YCbCrSubSampling",  "Exif.Image.YCbCrPositioning",
  };
  const std::string key = tag.key();
  for (const char* k : kKeys) {
    if (key == k) return true;
  }
  return tag.groupName().rfind("Thumbnail", 0) == 0 || tag.groupName().rfind("SubImage", 0) == 0;
}

template <class Data, class Keep>
void eraseIf(Data& data, Keep&& drop) {
  for (auto it = data.begin(); it != data.end();) {
    if (drop(*it)) {
      it = data.erase(it);
    } else {
      ++it;
    }
  }
}

bool isGpsKey(const std::string& key) {
  return key.rfind("Exif.GPSInfo.", 0) == 0 || key.rfind("Xmp.exif.GPS", 0) == 0 ||
         key.find("Location") != std::string::npos || key.rfind("Xmp.iptcExt.LocationCreated", 0) == 0;
}

// Sets the key to `value` only when the photo has it (the pixel size of a photo without one is not
// invented).
void updateIfPresent(Exiv2::ExifData& data, const char* key, std::uint32_t value) {
  if (data.findKey(Exiv2::ExifKey(key)) != data.end()) data[key] = value;
}
void updateIfPresent(Exiv2::XmpData& data, const char* key, std::uint32_t value) {
  if (data.findKey(Exiv2::XmpKey(key)) != data.end()) data[key] = std::to_string(value);
}

}  // namespace

namespace {

// exiv2 reads HEIF only in some builds; libheif hands over the blocks itself.
std::unique_ptr<Exiv2::Image> heifAsExiv2(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> head(16);
  in.read(reinterpret_cast<char*>(head.data()), 16);
  const PictureFormat format = codecs::sniffFormat(head.data(), static_cast<std::size_t>(in.gcount()));
  if (format != PictureFormat::Heif && format != PictureFormat::Avif) return nullptr;
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::size_t>(in.tellg());
  if (size > (std::size_t{1} << 30)) return nullptr;
  std::vector<std::uint8_t> file(size);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(size));
  std::vector<std::uint8_t> exif;
  std::string xmp;
  codecs::heifMetadata(file.data(), file.size(), exif, xmp);
  // An empty XMP sidecar in memory holds what was found, so the rest reads it as from any file.
  auto image = Exiv2::ImageFactory::create(Exiv2::ImageType::xmp);
  if (!exif.empty()) {
    Exiv2::ExifData data;
    Exiv2::ExifParser::decode(data, exif.data(), static_cast<std::uint32_t>(exif.size()));
    image->setExifData(data);
  }
  if (!xmp.empty()) image->setXmpPacket(xmp);
  Exiv2::XmpData xmpData;
  if (!xmp.empty() && Exiv2::XmpParser::decode(xmpData, xmp) == 0) image->setXmpData(xmpData);
  return std::unique_ptr<Exiv2::Image>(image.release());
}

}  // namespace

PhotoMetadata readMetadata(const std::filesystem::path& path) {
  PhotoMetadata metadata;
  // exiv2 would wait forever on a named pipe: only a regular file is read.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return metadata;
  try {
    initialiseExiv2();
    std::unique_ptr<Exiv2::Image> image = heifAsExiv2(path);
    if (image == nullptr) {
      image.reset(Exiv2::ImageFactory::open(path.string()).release());
      if (image == nullptr) return metadata;
      image->readMetadata();
    }
    Exiv2::ExifData exif = image->exifData();
    eraseIf(exif, describesOldFile);
    if (!exif.empty()) {
      Exiv2::Blob blob;
      Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
      metadata.exif.assign(blob.begin(), blob.end());
    }
    if (!image->xmpData().empty()) {
      Exiv2::XmpParser::encode(metadata.xmp, image->xmpData());
    } else {
      metadata.xmp = image->xmpPacket();
    }
    if (!image->iptcData().empty()) {
      const Exiv2::DataBuf iptc = Exiv2::IptcParser::encode(image->iptcData());
      metadata.iptc.assign(iptc.pData_, iptc.pData_ + iptc.size_);
    }
  } catch (const std::exception&) {
    // Damaged metadata costs the metadata, never the photo.
    return PhotoMetadata{};
  }
  return metadata;
}

namespace codecs {

std::vector<std::uint8_t> withMetadata(const std::vector<std::uint8_t>& file, int width, int height,
                                       const PhotoMetadata& metadata, bool dropGps,
                                       const std::vector<std::uint8_t>& thumbnail) {
  initialiseExiv2();
  // Each try leaves out more: a block too large for its format (a JPEG's EXIF has 64 KB) is written
  // without the thumbnail, then without the EXIF, rather than failing the save.
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      auto image = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
      if (image.get() == nullptr) return file;
      image->readMetadata();
      Exiv2::ExifData exif;
      if (!metadata.exif.empty() && attempt < 2) {
        Exiv2::ExifParser::decode(exif, metadata.exif.data(), static_cast<std::uint32_t>(metadata.exif.size()));
        eraseIf(exif, describesOldFile);
        if (dropGps) eraseIf(exif, [](const Exiv2::Exifdatum& d) { return isGpsKey(d.key()); });
        exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(1);
        updateIfPresent(exif, "Exif.Photo.PixelXDimension", static_cast<std::uint32_t>(width));
        updateIfPresent(exif, "Exif.Photo.PixelYDimension", static_cast<std::uint32_t>(height));
        if (!thumbnail.empty() && attempt == 0) {
          Exiv2::ExifThumb(exif).setJpegThumbnail(thumbnail.data(), static_cast<long>(thumbnail.size()));
        }
      } else if (metadata.exif.empty()) {
        exif = image->exifData();  // what our writer put there itself (a JPEG's thumbnail)
      }
      image->setExifData(exif);

      Exiv2::XmpData xmp;
      if (!metadata.xmp.empty() && Exiv2::XmpParser::decode(xmp, metadata.xmp) == 0) {
        if (dropGps) eraseIf(xmp, [](const Exiv2::Xmpdatum& d) { return isGpsKey(d.key()); });
        if (xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != xmp.end()) xmp["Xmp.tiff.Orientation"] = "1";
        updateIfPresent(xmp, "Xmp.exif.PixelXDimension", static_cast<std::uint32_t>(width));
        updateIfPresent(xmp, "Xmp.exif.PixelYDimension", static_cast<std::uint32_t>(height));
        updateIfPresent(xmp, "Xmp.tiff.ImageWidth", static_cast<std::uint32_t>(width));
        updateIfPresent(xmp, "Xmp.tiff.ImageLength", static_cast<std::uint32_t>(height));
        image->setXmpData(xmp);
      }
      if (!metadata.iptc.empty() && image->mimeType() != "image/webp") {
        Exiv2::IptcData iptc;
        if (Exiv2::IptcParser::decode(iptc, metadata.iptc.data(), static_cast<std::uint32_t>(metadata.iptc.size())) == 0) {
          if (dropGps) eraseIf(iptc, [](const Exiv2::Iptcdatum& d) { return isGpsKey(d.key()); });
          image->setIptcData(iptc);
        }
      }
      // exiv2 0.27 writes a PNG's iCCP chunk without its name, which libpng then refuses: a PNG
      // stays untagged (meaning sRGB anyway).
      if (metadata.srgb && image->mimeType() != "image/png") {
        const Bytes profile = srgbProfile();
        Exiv2::DataBuf buffer(profile.data(), static_cast<long>(profile.size()));
        image->setIccProfile(buffer, false);
      }
      image->writeMetadata();
      Exiv2::BasicIo& io = image->io();
      const long size = io.size();
      if (size <= 0) continue;
      std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
      if (io.open() != 0) continue;
      if (io.read(out.data(), size) != size) continue;
      return out;
    } catch (const std::exception&) {
      continue;
    }
  }
  return file;
}

}  // namespace codecs

}  // namespace virmeya

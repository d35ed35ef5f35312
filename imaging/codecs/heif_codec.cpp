// HEIC/HEIF and AVIF through libheif: the primary image, turned upright by the file's rotation and
// mirror properties (or, in a file without them, by its EXIF orientation), 10- and 12-bit content
// reduced to 8 bits with rounding, transparency kept, the embedded ICC profile (or a profile made from
// the nclx colour description) handed on.
#include <libheif/heif.h>

#include <memory>
#include <optional>
#include <string_view>

#include "imaging/codecs/codec_internal.h"

namespace virmeya::codecs {

namespace {

// libheif's error in the user's words; its own text never reaches the user.
[[noreturn]] void failed(const heif_error& error, const char* format) {
  const std::string name = format;
  switch (error.code) {
    case heif_error_Memory_allocation_error: throw ImagingError(ImagingErrorKind::TooLarge, "недостаточно памяти");
    case heif_error_Unsupported_filetype: unsupported("этот вид файла " + name);
    case heif_error_Unsupported_feature:
      if (error.subcode == heif_suberror_Unsupported_codec) unsupported("способ сжатия этого файла " + name);
      unsupported("возможность файла " + name + ", которой нет в программе");
    case heif_error_Decoder_plugin_error: corrupt("сжатые данные изображения " + name + " испорчены");
    case heif_error_Invalid_input:
      if (error.subcode == heif_suberror_End_of_data) corrupt("данные " + name + " обрываются");
      if (error.subcode == heif_suberror_Security_limit_exceeded) {
        throw ImagingError(ImagingErrorKind::TooLarge, "изображение " + name + " слишком велико");
      }
      if (error.subcode == heif_suberror_No_ftyp_box) corrupt("это не файл " + name);
      corrupt("неверное строение файла " + name);
    default: corrupt("не удалось разобрать файл " + name);
  }
}

void check(const heif_error& error, const char* format) {
  if (error.code != heif_error_Ok) failed(error, format);
}

struct Context {
  heif_context* ctx = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  heif_decoding_options* options = nullptr;
  ~Context() {
    heif_decoding_options_free(options);
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(ctx);
  }
};

std::uint32_t be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Whether the file's item properties hold a rotation or mirror box: then those turn the picture
// upright, and an EXIF orientation (which cameras write to say the same again) must not turn it twice.
bool hasTransformations(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  while (pos + 8 <= size) {
    std::uint64_t boxSize = be32(data + pos);
    const std::string_view type(reinterpret_cast<const char*>(data + pos + 4), 4);
    std::size_t header = 8;
    if (boxSize == 1 && pos + 16 <= size) {
      boxSize = std::uint64_t{be32(data + pos + 8)} << 32 | be32(data + pos + 12);
      header = 16;
    } else if (boxSize == 0) {
      boxSize = size - pos;
    }
    if (boxSize < header || boxSize > size - pos) return false;
    if (type == "meta") {
      const std::string_view meta(reinterpret_cast<const char*>(data + pos + header),
                                  static_cast<std::size_t>(boxSize) - header);
      return meta.find("irot") != std::string_view::npos || meta.find("imir") != std::string_view::npos;
    }
    pos += static_cast<std::size_t>(boxSize);
  }
  return false;
}

// The EXIF orientation of the image's "Exif" block (a 4-byte offset, then the TIFF header).
int exifOrientationOf(const heif_image_handle* handle) {
  heif_item_id ids[4];
  const int n = heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", ids, 4);
  for (int i = 0; i < n; ++i) {
    const std::size_t size = heif_image_handle_get_metadata_size(handle, ids[i]);
    if (size < 8 || size > (std::size_t{16} << 20)) continue;
    Bytes block(size);
    if (heif_image_handle_get_metadata(handle, ids[i], block.data()).code != heif_error_Ok) continue;
    const std::uint32_t skip = be32(block.data());
    if (skip > size - 4) continue;
    return exifOrientation(block.data() + 4 + skip, size - 4 - skip);
  }
  return 1;
}

// A picture described by an nclx box instead of an ICC profile (AVIF always, HEIF from some cameras)
// is converted to sRGB through a profile made from that description.
void colourFromNclx(const heif_image_handle* handle, DecodedPicture& picture) {
  heif_color_profile_nclx* nclx = nullptr;
  const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &nclx);
  // libheif hands out the description it allocated even with an error (values it does not know).
  const std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> owned(
      nclx, heif_nclx_color_profile_free);
  if (nclx == nullptr) return;
  const bool known = error.code == heif_error_Ok;
  const std::optional<Bytes> profile =
      known ? nclxProfile(nclx->color_primaries, nclx->transfer_characteristics) : std::nullopt;
  if (profile) {
    picture.iccProfile = *profile;
  } else {
    picture.notice = "цветовое пространство файла не поддерживается; цвета показаны без пересчёта";
  }
}

const char* nameOf(PictureFormat format) { return format == PictureFormat::Avif ? "AVIF" : "HEIF"; }

void openPrimary(Context& c, const std::uint8_t* data, std::size_t size, PictureFormat format) {
  if (c.ctx == nullptr) throw std::bad_alloc();
  const SizeLimits limits = sizeLimits();
  // libheif refuses larger images (its side limit is squared into a pixel limit) before allocating.
  heif_context_set_maximum_image_size_limit(c.ctx, static_cast<int>(std::min<std::int64_t>(limits.maxSide, 1 << 30)));
  check(heif_context_read_from_memory_without_copy(c.ctx, data, size, nullptr), nameOf(format));
  check(heif_context_get_primary_image_handle(c.ctx, &c.handle), nameOf(format));
  checkDecodeSize(heif_image_handle_get_width(c.handle), heif_image_handle_get_height(c.handle));
  checkDecodeSize(heif_image_handle_get_ispe_width(c.handle), heif_image_handle_get_ispe_height(c.handle));
}

}  // namespace

void heifMetadata(const std::uint8_t* data, std::size_t size, Bytes& exif, std::string& xmp) {
  const PictureFormat format = isAvifBrand(data, size) ? PictureFormat::Avif : PictureFormat::Heif;
  Context c;
  openPrimary(c, data, size, format);
  heif_item_id ids[16];
  const int n = heif_image_handle_get_list_of_metadata_block_IDs(c.handle, nullptr, ids, 16);
  for (int i = 0; i < n; ++i) {
    const std::size_t blockSize = heif_image_handle_get_metadata_size(c.handle, ids[i]);
    if (blockSize == 0 || blockSize > (std::size_t{16} << 20)) continue;
    Bytes block(blockSize);
    if (heif_image_handle_get_metadata(c.handle, ids[i], block.data()).code != heif_error_Ok) continue;
    const std::string_view type = heif_image_handle_get_metadata_type(c.handle, ids[i]);
    const std::string_view contentType = heif_image_handle_get_metadata_content_type(c.handle, ids[i]);
    if (type == "Exif" && exif.empty() && blockSize >= 8) {
      // A 4-byte offset to the TIFF header comes first.
      const std::uint32_t skip = be32(block.data());
      if (skip <= blockSize - 4) exif.assign(block.begin() + 4 + skip, block.end());
    } else if (type == "mime" && contentType == "application/rdf+xml" && xmp.empty()) {
      xmp.assign(block.begin(), block.end());
    }
  }
}

bool isAvifBrand(const std::uint8_t* data, std::size_t size) {
  if (size < 16) return false;
  const std::size_t box = std::min<std::size_t>(be32(data), size);
  for (std::size_t pos = 8; pos + 4 <= box; pos += 4) {
    if (pos == 12) continue;  // the minor version
    if (std::memcmp(data + pos, "avif", 4) == 0 || std::memcmp(data + pos, "avis", 4) == 0) return true;
  }
  return false;
}

PictureInfo probeHeif(const std::uint8_t* data, std::size_t size) {
  const PictureFormat format = isAvifBrand(data, size) ? PictureFormat::Avif : PictureFormat::Heif;
  Context c;
  openPrimary(c, data, size, format);
  PictureInfo info;
  info.format = format;
  // The size after the file's own rotation and mirror boxes (as decoding gives it); only the EXIF
  // orientation is left to turn, as in every other format.
  info.width = heif_image_handle_get_width(c.handle);
  info.height = heif_image_handle_get_height(c.handle);
  info.alpha = heif_image_handle_has_alpha_channel(c.handle) != 0;
  if (!hasTransformations(data, size)) info.orientation = exifOrientationOf(c.handle);
  return info;
}

void decodeHeif(const std::uint8_t* data, std::size_t size, DecodedPicture& picture) {
  const PictureFormat format = isAvifBrand(data, size) ? PictureFormat::Avif : PictureFormat::Heif;
  const char* name = nameOf(format);
  Context c;
  openPrimary(c, data, size, format);
  const bool alpha = heif_image_handle_has_alpha_channel(c.handle) != 0;
  const int bits = heif_image_handle_get_luma_bits_per_pixel(c.handle);
  const bool deep = bits > 8;
  const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                  : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  c.options = heif_decoding_options_alloc();
  if (c.options == nullptr) throw std::bad_alloc();
  // Not strict: libheif's strict mode turns the decoders' warnings into an error but then leaks the
  // picture it decoded. The warnings are read below instead.
  c.options->strict_decoding = 0;
  check(heif_decode_image(c.handle, &c.image, heif_colorspace_RGB, chroma, c.options), name);

  // The HEVC and AV1 decoders go on past damage and say so only in warnings (as libheif does for a
  // colour description it does not know): such a picture opens, reported as damaged like a JPEG with
  // bad data.
  if (heif_image_get_decoding_warnings(c.image, 0, nullptr, 0) > 0) {
    picture.incomplete = true;
    picture.warning = std::string("файл ") + name + " повреждён: часть изображения может быть искажена";
  }
  // The picture is the size its file declares, which is what a probe reports: a stream coded larger
  // is cut to it (libheif does not), one coded smaller is damage.
  const int w = heif_image_handle_get_width(c.handle);
  const int h = heif_image_handle_get_height(c.handle);
  if (heif_image_get_width(c.image, heif_channel_interleaved) < w ||
      heif_image_get_height(c.image, heif_channel_interleaved) < h) {
    corrupt("изображение " + std::string(name) + " меньше размера, заявленного в файле");
  }
  checkDecodeSize(w, h);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(c.image, heif_channel_interleaved, &stride);
  if (plane == nullptr) corrupt("в файле " + std::string(name) + " нет данных изображения");
  const int channels = alpha ? 4 : 3;
  // The image's own depth: a 10-bit AVIF may store its samples in 16-bit words.
  const int depth = deep ? heif_image_get_bits_per_pixel_range(c.image, heif_channel_interleaved) : 8;
  const unsigned maxValue = (1u << std::clamp(depth, 9, 16)) - 1;

  Bitmap bitmap = takeStorage(picture, w, h);
  if (alpha) bitmap.addAlpha();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = plane + static_cast<std::size_t>(stride) * y;
    std::uint8_t* p = bitmap.row(y);
    std::uint8_t* a = alpha ? bitmap.alphaRow(y) : nullptr;
    if (!deep) {
      for (int x = 0; x < w; ++x, s += channels, p += 3) {
        p[0] = s[2];
        p[1] = s[1];
        p[2] = s[0];
        if (a != nullptr) a[x] = s[3];
      }
      continue;
    }
    const auto to8 = [maxValue](const std::uint8_t* q) {
      const unsigned v = std::min<unsigned>(static_cast<unsigned>(q[0] | q[1] << 8), maxValue);
      return static_cast<std::uint8_t>((v * 255 + maxValue / 2) / maxValue);
    };
    for (int x = 0; x < w; ++x, s += 2 * channels, p += 3) {
      p[0] = to8(s + 4);
      p[1] = to8(s + 2);
      p[2] = to8(s);
      if (a != nullptr) a[x] = to8(s + 6);
    }
  }

  const std::size_t profileSize = heif_image_handle_get_raw_color_profile_size(c.handle);
  if (profileSize > 0 && profileSize <= (std::size_t{4} << 20)) {
    picture.iccProfile.resize(profileSize);
    if (heif_image_handle_get_raw_color_profile(c.handle, picture.iccProfile.data()).code != heif_error_Ok) {
      picture.iccProfile.clear();
    }
  }
  if (picture.iccProfile.empty()) colourFromNclx(c.handle, picture);
  picture.format = format;
  if (!hasTransformations(data, size)) {
    picture.orientation = exifOrientationOf(c.handle);
    applyOrientation(bitmap, picture.orientation);
  }
  picture.bitmap = std::move(bitmap);
}

}  // namespace virmeya::codecs

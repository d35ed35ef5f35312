// WebP through libwebp: lossy and lossless pictures read (transparency kept in the alpha plane, a cut
// file decoded as far as it goes), written lossy with a quality or lossless.
#include <algorithm>
#include <memory>

#include <webp/decode.h>
#include <webp/encode.h>

#include "imaging/codecs/codec_internal.h"

namespace virmeya::codecs {

namespace {

// Grey value given to rows that a cut file did not reach.
constexpr std::uint8_t kMissingGrey = 128;

// libwebp's status in the user's words.
[[noreturn]] void failed(VP8StatusCode status) {
  // Every branch throws, as [[noreturn]] requires.
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: throw ImagingError(ImagingErrorKind::TooLarge, "недостаточно памяти");
    case VP8_STATUS_UNSUPPORTED_FEATURE: unsupported("этот вид WebP");
    case VP8_STATUS_NOT_ENOUGH_DATA:
    case VP8_STATUS_SUSPENDED: corrupt("обрывается раньше данных изображения");
    default: corrupt("данные изображения повреждены");
  }
}

WebPBitstreamFeatures features(const std::uint8_t* data, std::size_t size) {
  WebPBitstreamFeatures f{};
  // Only the header is parsed here, so the size limit and the animation check both come before any
  // pixel buffer is allocated.
  if (const VP8StatusCode status = WebPGetFeatures(data, size, &f); status != VP8_STATUS_OK) failed(status);
  checkDecodeSize(f.width, f.height);
  if (f.has_animation) unsupported("анимированный WebP");
  return f;
}

// Frees the incremental decoder on every exit, including when failed throws.
struct IncrementalDecoder {
  WebPIDecoder* decoder;
  ~IncrementalDecoder() { WebPIDelete(decoder); }
};

// The ICCP chunk of an extended file, if any (RIFF chunks: type, little-endian size, data, padding).
Bytes colourProfile(const std::uint8_t* data, std::size_t size) {
  // Starts after the 12-byte RIFF header. Chunks are padded to even length, so a chunk with length
  // 5 is followed by the next one at pos + 14.
  std::size_t pos = 12;
  while (pos + 8 <= size) {
    const std::uint32_t length = static_cast<std::uint32_t>(data[pos + 4]) | data[pos + 5] << 8 | data[pos + 6] << 16 |
                                 static_cast<std::uint32_t>(data[pos + 7]) << 24;
    // A chunk that claims more bytes than remain ends the search, and no profile is returned.
    if (length > size - pos - 8) break;
    if (std::memcmp(data + pos, "ICCP", 4) == 0) return Bytes(data + pos + 8, data + pos + 8 + length);
    pos += 8 + length + (length & 1);
  }
  return {};
}

}  // namespace

PictureInfo probeWebp(const std::uint8_t* data, std::size_t size) {
  const WebPBitstreamFeatures f = features(data, size);
  PictureInfo info;
  info.width = f.width;
  info.height = f.height;
  info.alpha = f.has_alpha != 0;
  return info;
}

void decodeWebp(const std::uint8_t* data, std::size_t size, DecodedPicture& picture) {
  const WebPBitstreamFeatures f = features(data, size);
  const int w = f.width, h = f.height;
  const bool alpha = f.has_alpha != 0;
  Bitmap bitmap = takeStorage(picture, w, h);
  // Opaque pictures go straight into the bitmap; transparent ones through one BGRA copy.
  std::unique_ptr<std::uint8_t[]> bgra;
  const std::size_t bgraStride = static_cast<std::size_t>(w) * 4;
  if (alpha) bgra.reset(new std::uint8_t[bgraStride * h]);
  // An opaque picture is decoded straight into the bitmap rows at the bitmap's own stride, with no
  // copy.
  std::uint8_t* out = alpha ? bgra.get() : bitmap.row(0);
  const std::size_t stride = alpha ? bgraStride : static_cast<std::size_t>(bitmap.stride());
  // libwebp decodes into the buffer given here, stride * h bytes, in B, G, R or B, G, R, A order.
  IncrementalDecoder d{WebPINewRGB(alpha ? MODE_BGRA : MODE_BGR, out, stride * h, static_cast<int>(stride))};
  if (d.decoder == nullptr) throw std::bad_alloc();
  // The whole file is passed at once; VP8_STATUS_SUSPENDED then means that libwebp expected more
  // data, i.e. the file is cut.
  const VP8StatusCode status = WebPIUpdate(d.decoder, data, size);
  int rows = h;
  if (status == VP8_STATUS_SUSPENDED) {
    // A cut file: the rows decoded so far are kept, the rest left grey.
    if (WebPIDecGetRGB(d.decoder, &rows, nullptr, nullptr, nullptr) == nullptr || rows <= 0) failed(status);
    picture.incomplete = true;
    picture.warning = "файл WebP обрывается: изображение загружено не полностью";
  } else if (status != VP8_STATUS_OK) {
    failed(status);
  }
  if (alpha) {
    bitmap.addAlpha();
    // Only the decoded rows are split into colour and the alpha plane.
    for (int y = 0; y < rows; ++y) {
      const std::uint8_t* s = bgra.get() + bgraStride * y;
      std::uint8_t* p = bitmap.row(y);
      std::uint8_t* a = bitmap.alphaRow(y);
      for (int x = 0; x < w; ++x, s += 4, p += 3) {
        p[0] = s[0];
        p[1] = s[1];
        p[2] = s[2];
        a[x] = s[3];
      }
    }
  }
  // Rows that were not decoded become grey and opaque; for a complete file the loop does nothing.
  for (int y = rows; y < h; ++y) {
    std::memset(bitmap.row(y), kMissingGrey, static_cast<std::size_t>(w) * 3);
    if (alpha) std::memset(bitmap.alphaRow(y), 255, static_cast<std::size_t>(w));
  }
  // The profile is found by walking the RIFF chunks of the input, apart from the pixel decoding.
  picture.iccProfile = colourProfile(data, size);
  picture.bitmap = std::move(bitmap);
}

Bytes encodeWebp(const Bitmap& bitmap, const WebpOptions& options) {
  if (bitmap.width() > WEBP_MAX_DIMENSION || bitmap.height() > WEBP_MAX_DIMENSION) {
    unsupported("WebP больше " + std::to_string(WEBP_MAX_DIMENSION) + " точек по стороне");
  }
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw ImagingError(ImagingErrorKind::WriteFailed, "ошибка сжатия WebP");
  config.lossless = options.lossless ? 1 : 0;
  // Quality is clamped to 1..100, so 0 becomes 1 and 150 becomes 100.
  config.quality = static_cast<float>(std::clamp(options.quality, 1, 100));
  // Lossless at a middling effort: the default (quality 75 meaning effort) is several times slower.
  if (options.lossless) {
    config.quality = 50;
    config.exact = 1;  // keeps the colour of fully transparent pixels too
  }
  WebPPicture pic;
  if (!WebPPictureInit(&pic)) throw ImagingError(ImagingErrorKind::WriteFailed, "ошибка сжатия WebP");
  struct Free {
    WebPPicture* pic;
    WebPMemoryWriter* writer;
    ~Free() {
      WebPPictureFree(pic);
      WebPMemoryWriterClear(writer);
    }
  };
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  Free release{&pic, &writer};
  pic.width = bitmap.width();
  pic.height = bitmap.height();
  // The lossless encoder works on ARGB and the lossy one on YUV; the import below converts into
  // whichever this selects.
  pic.use_argb = options.lossless ? 1 : 0;
  bool imported = false;
  if (bitmap.hasAlpha()) {
    // The alpha plane is separate from the colour rows, so the pixels are interleaved into a
    // temporary BGRA buffer; the import copies it, so the buffer can be freed afterwards.
    const std::size_t stride = static_cast<std::size_t>(bitmap.width()) * 4;
    std::unique_ptr<std::uint8_t[]> bgra(new std::uint8_t[stride * bitmap.height()]);
    for (int y = 0; y < bitmap.height(); ++y) {
      const std::uint8_t* s = bitmap.row(y);
      const std::uint8_t* a = bitmap.alphaRow(y);
      std::uint8_t* d = bgra.get() + stride * y;
      for (int x = 0; x < bitmap.width(); ++x, s += 3, d += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = a[x];
      }
    }
    imported = WebPPictureImportBGRA(&pic, bgra.get(), static_cast<int>(stride)) != 0;
  } else {
    // An opaque bitmap is imported straight from its rows at the bitmap's stride.
    imported = WebPPictureImportBGR(&pic, bitmap.row(0), static_cast<int>(bitmap.stride())) != 0;
  }
  if (!imported) throw std::bad_alloc();
  // Compressed output collects in writer, which release frees together with pic.
  pic.writer = WebPMemoryWrite;
  pic.custom_ptr = &writer;
  if (!WebPEncode(&config, &pic)) {
    if (pic.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY) throw std::bad_alloc();
    throw ImagingError(ImagingErrorKind::WriteFailed, "ошибка сжатия WebP");
  }
  // The output is copied out before release frees the writer's memory.
  return Bytes(writer.mem, writer.mem + writer.size);
}

}  // namespace virmeya::codecs

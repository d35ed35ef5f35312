// TIFF through libtiff, from and to memory: 8-bit RGB and grey read row by row (alpha kept exactly),
// everything else (palette, 1-bit, 16-bit, CMYK, YCbCr, tiles) through libtiff's RGBA reader;
// written as 8-bit RGB(A) with LZW compression.
#include <algorithm>
#include <cstdarg>
#include <memory>

#include <tiffio.h>

#include "imaging/codecs/codec_internal.h"

namespace virmeya::codecs {

namespace {

// libtiff allocates strips and tiles from sizes in the header; this bounds any single allocation.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{1} << 30;
// Grey value given to rows that could not be read.
constexpr std::uint8_t kMissingGrey = 128;
// The RGBA reader fills a band of rows at a time; a band holds at most this many pixels (16 MB)
// unless one row is longer, and its height is a multiple of the largest chroma subsampling.
constexpr std::uint32_t kBandPixels = 4u << 20;
// Band heights are rounded down to a multiple of this, and a band is never shorter than this many
// rows unless the picture is.
constexpr std::uint32_t kBandRowMultiple = 16;

// Each rule pairs a fragment of libtiff's English error text with the message shown to the user;
// reasonFor is handed these together with kDamagedData as its fallback.
constexpr MessageRule kReasons[] = {
    {"Not a TIFF", "это не файл TIFF"},
    {"Cannot read TIFF header", "заголовок TIFF обрывается"},
    {"irectory", "каталог TIFF повреждён"},
    {"Read error", "данные изображения обрываются"},
    {"Seek error", "данные изображения обрываются"},
    {"memory allocation", "фрагмент данных слишком велик"},
    {"Out of memory", "недостаточно памяти"},
    {"Sorry", "этот вид TIFF не поддерживается"},
};
// Fallback message when no rule matches the error text, or when a failure left no error text
// behind.
constexpr const char* kDamagedData = "данные изображения повреждены";
// Why libtiff's RGBA reader turns a picture down.
constexpr MessageRule kKindReasons[] = {
    {"bit samples", "TIFF с такой разрядностью отсчётов"},
    {"hotometric", "TIFF с таким цветовым пространством"},
    {"olorspace", "TIFF с таким цветовым пространством"},
    {"amples/pixel", "TIFF с таким числом каналов"},
    {"lanarconfig", "TIFF с таким расположением каналов"},
};

// One struct serves both directions: data is set when reading and out when writing. size is the
// logical length and pos the cursor that the read, write and seek procedures share.
struct MemoryFile {
  const std::uint8_t* data = nullptr;  // reading
  Bytes* out = nullptr;                // writing
  std::uint64_t size = 0;
  std::uint64_t pos = 0;
};

// Returns at most what is left after pos, and 0 at or past the end, which libtiff sees as a short
// read. When writing, it reads back from out what has already been written.
tmsize_t readProc(thandle_t h, void* buffer, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  if (n < 0 || f->pos >= f->size) return 0;
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), f->size - f->pos);
  const std::uint8_t* src = f->data != nullptr ? f->data : f->out->data();
  std::memcpy(buffer, src + f->pos, count);
  f->pos += count;
  return static_cast<tmsize_t>(count);
}

// Grows out when a write passes its end; if a seek went beyond the end first, the resize fills the
// gap with zeros. size records the furthest byte ever written.
tmsize_t writeProc(thandle_t h, void* buffer, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  if (f->out == nullptr || n < 0) return -1;
  const std::uint64_t end = f->pos + static_cast<std::uint64_t>(n);
  if (end > f->out->size()) f->out->resize(end);
  std::memcpy(f->out->data() + f->pos, buffer, static_cast<std::size_t>(n));
  f->pos = end;
  f->size = std::max<std::uint64_t>(f->size, end);
  return n;
}

// Any whence other than SEEK_CUR or SEEK_END counts from 0. A position past the end is accepted:
// readProc then returns 0 and writeProc extends the buffer.
toff_t seekProc(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = f->pos;
  if (whence == SEEK_END) base = f->size;
  f->pos = base + offset;
  return f->pos;
}

// Nothing to release: the memory belongs to the caller or to out.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
// Reading maps the caller's buffer directly, so libtiff never copies strips it can use in place.
int mapProc(thandle_t h, void** base, toff_t* size) {
  auto* f = static_cast<MemoryFile*>(h);
  // In write mode nothing is mapped, so libtiff falls back to readProc.
  if (f->data == nullptr) return 0;
  *base = const_cast<std::uint8_t*>(f->data);
  *size = f->size;
  return 1;
}
void unmapProc(thandle_t, void*, toff_t) {}

// Collects libtiff's errors for one open file; the counter lets the RGBA path notice errors logged
// inside a call that still reported success.
struct Messages {
  std::string firstError;
  int errors = 0;
  // The first error in the user's words.
  std::string reason() const { return reasonFor(firstError, kReasons, kDamagedData); }
};

// Keeps only the first error's text, formatted into 512 bytes and cut off if longer; later errors
// are only counted. Returning 1 keeps libtiff from also passing the message to its global handler.
int onError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* m = static_cast<Messages*>(user);
  ++m->errors;
  if (m->firstError.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    m->firstError = text;
  }
  return 1;
}

// Warnings are dropped.
int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Closes the file when the handle leaves scope, including when corrupt or unsupported throws.
struct TiffHandle {
  TIFF* tif = nullptr;
  ~TiffHandle() {
    if (tif != nullptr) TIFFClose(tif);
  }
};

// Every open caps single allocations at kMaxSingleAllocation and sends errors into messages, so a
// failed open can still report the first error's reason.
TIFF* open(MemoryFile& file, const char* mode, Messages& messages) {
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, nullptr);
  return TIFFClientOpenExt("memory", mode, &file, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                           unmapProc, options.get());
}

// The defaults are TIFF's own defaults for tags a file leaves out: one sample, 1 bit, contiguous
// samples, top-left orientation.
struct Layout {
  std::uint32_t width = 0, height = 0;
  std::uint16_t samples = 1, bits = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  std::uint16_t alphaKind = EXTRASAMPLE_UNSPECIFIED;  // of the first extra sample
  bool hasExtra = false;
};

Layout readLayout(TIFF* tif, Messages& messages) {
  Layout l;
  // Width and length are required. Without them the file is refused, with libtiff's first error if
  // it logged one.
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height)) {
    corrupt(messages.firstError.empty() ? "нет размера изображения" : messages.reason());
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric)) {
    // When the photometric tag is missing, 3 or more samples are taken as RGB and fewer as grey.
    l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  }
  std::uint16_t extraCount = 0;
  std::uint16_t* extra = nullptr;
  // Only the first extra sample decides whether there is alpha.
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra != nullptr) {
    l.hasExtra = true;
    l.alphaKind = extra[0];
  }
  return l;
}

// Both premultiplied and plain alpha count; an unspecified extra sample is not treated as alpha.
bool isAlpha(std::uint16_t kind) { return kind == EXTRASAMPLE_ASSOCALPHA || kind == EXTRASAMPLE_UNASSALPHA; }

// Premultiplied colour back to plain colour.
inline std::uint8_t unpremultiply(std::uint8_t c, std::uint8_t a) {
  if (a == 0 || a == 255) return c;
  // Rounds to nearest: c = 64, a = 128 gives (16320 + 64) / 128 = 128. A colour above its alpha
  // would exceed 255, hence the clamp.
  return static_cast<std::uint8_t>(std::min(255, (c * 255 + a / 2) / a));
}

// Whether any strip or tile of the picture starts inside the file.
bool anyDataInFile(TIFF* tif, std::uint64_t fileSize) {
  // Strips or tiles, whichever the file uses.
  const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t offset = TIFFGetStrileOffset(tif, i);
    // A single strip or tile with a nonzero offset inside the file and a nonzero byte count is
    // enough.
    if (offset > 0 && offset < fileSize && TIFFGetStrileByteCount(tif, i) > 0) return true;
  }
  return false;
}

// What the probe and the decoder both check before anything is allocated: the size, and that the file
// holds some of the picture's data at all (a 138-byte header may promise 300 megapixels whose only
// strip lies far beyond the file's end).
Layout openedLayout(TIFF* tif, Messages& messages, std::uint64_t fileSize) {
  const Layout l = readLayout(tif, messages);
  checkDecodeSize(l.width, l.height);
  if (!anyDataInFile(tif, fileSize)) corrupt("в файле нет данных изображения");
  return l;
}

// Rows per band of the RGBA reader: a strip or a row of tiles, as libtiff decodes them, unless that is
// larger than a band may be.
std::uint32_t bandRows(TIFF* tif, std::uint32_t width, std::uint32_t height) {
  // If a tiled file has no tile length, the field leaves rows at the picture height.
  std::uint32_t rows = height;
  if (TIFFIsTiled(tif)) {
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &rows);
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
  }
  // Width 1000 gives 4194304 / 1000 = 4194 rows, rounded down to 4192. Width 1,000,000 gives 4,
  // which rounds to 0 and is raised to 16.
  const std::uint32_t most = std::max(kBandRowMultiple, kBandPixels / width / kBandRowMultiple * kBandRowMultiple);
  // The result is at least 1 and at most both the band limit and the height; a file with 8-row
  // strips and a height of 100 gets 8-row bands.
  return std::clamp<std::uint32_t>(rows, 1, std::min(most, height));
}

}  // namespace

PictureInfo probeTiff(const std::uint8_t* data, std::size_t size) {
  // A read-only view of the caller's buffer; nothing is copied.
  MemoryFile file{data, nullptr, size, 0};
  Messages messages;
  TiffHandle h{open(file, "r", messages)};
  if (h.tif == nullptr) corrupt(messages.reason());
  const Layout l = openedLayout(h.tif, messages, size);
  PictureInfo info;
  info.width = static_cast<int>(l.width);
  info.height = static_cast<int>(l.height);
  info.alpha = l.hasExtra && isAlpha(l.alphaKind);
  // Orientation values outside 1..8 are treated as 1, top-left.
  info.orientation = (l.orientation >= 1 && l.orientation <= 8) ? l.orientation : 1;
  return info;
}

void decodeTiff(const std::uint8_t* data, std::size_t size, DecodedPicture& picture) {
  MemoryFile file{data, nullptr, size, 0};
  Messages messages;
  TiffHandle h{open(file, "r", messages)};
  if (h.tif == nullptr) corrupt(messages.reason());
  TIFF* tif = h.tif;
  const Layout l = openedLayout(tif, messages, size);
  const int w = static_cast<int>(l.width), ht = static_cast<int>(l.height);
  Bitmap bitmap;
  bool incomplete = false;
  std::uint32_t profileSize = 0;
  const std::uint8_t* profile = nullptr;
  // The profile is copied because libtiff's pointer belongs to the open directory and is freed
  // when the handle closes.
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile != nullptr && profileSize > 0) {
    picture.iccProfile.assign(profile, profile + profileSize);
  }

  const bool rgb = l.photometric == PHOTOMETRIC_RGB && (l.samples == 3 || l.samples == 4);
  const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK && (l.samples == 1 || l.samples == 2);
  // The direct path covers strip-organised, contiguous 8-bit RGB and grey; anything else,
  // including tiles, goes through the RGBA reader.
  const bool direct = !TIFFIsTiled(tif) && l.planar == PLANARCONFIG_CONTIG && l.bits == 8 && (rgb || grey);
  if (direct) {
    const int channels = l.samples;
    // With 4 or 2 samples, the last one is used as alpha only if the first extra sample is
    // declared as alpha; otherwise it is skipped, since s still advances by channels.
    const bool alpha = (channels == 4 || channels == 2) && isAlpha(l.alphaKind);
    const bool premultiplied = l.alphaKind == EXTRASAMPLE_ASSOCALPHA;
    bitmap = Bitmap::uninitialized(w, ht);
    if (alpha) bitmap.addAlpha();
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    // The scanline must hold at least w * channels bytes, or the pixel loop would read past the
    // line buffer.
    if (lineSize < static_cast<tmsize_t>(w) * channels) corrupt("неверная длина строки");
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineSize));
    int y = 0;
    for (; y < ht; ++y) {
      // Scanlines are requested in order from row 0; the first failure stops the loop at row y.
      if (TIFFReadScanline(tif, line.data(), static_cast<std::uint32_t>(y), 0) < 0) break;
      const std::uint8_t* s = line.data();
      std::uint8_t* d = bitmap.row(y);
      std::uint8_t* a = alpha ? bitmap.alphaRow(y) : nullptr;
      for (int x = 0; x < w; ++x, s += channels, d += 3) {
        const std::uint8_t av = alpha ? s[channels - 1] : 255;
        if (rgb) {
          // TIFF stores R, G, B, and the bitmap holds B, G, R.
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
        } else {
          d[0] = d[1] = d[2] = s[0];
        }
        if (alpha) {
          a[x] = av;
          if (premultiplied) {
            for (int c = 0; c < 3; ++c) d[c] = unpremultiply(d[c], av);
          }
        }
      }
    }
    if (y < ht) {
      // If not even the first row could be read, the file is refused with libtiff's first error.
      if (y == 0) corrupt(messages.reason());
      incomplete = true;
      for (; y < ht; ++y) {
        // The rows after the failure are filled with grey and made opaque, and the picture is
        // marked incomplete.
        std::memset(bitmap.row(y), kMissingGrey, static_cast<std::size_t>(w) * 3);
        if (alpha) std::memset(bitmap.alphaRow(y), 255, static_cast<std::size_t>(w));
      }
    }
  } else {
    char reason[1024] = {};
    TIFFRGBAImage image{};
    // Asks the RGBA reader whether it can handle this kind of picture; its English reason is
    // turned into the user's message.
    if (!TIFFRGBAImageOK(tif, reason)) unsupported(reasonFor(reason, kKindReasons, "этот вид TIFF"));
    // Stopping at an error: otherwise libtiff fills a damaged strip with the previous strip's pixels.
    if (!TIFFRGBAImageBegin(&image, tif, 1, reason)) corrupt(reasonFor(reason, kReasons, kDamagedData));
    // Guarantees that TIFFRGBAImageEnd runs on every exit from this block, including exceptions.
    struct End {
      TIFFRGBAImage* image;
      ~End() { TIFFRGBAImageEnd(image); }
    } end{&image};
    // Rows as stored: the orientation is applied below, like for every other format.
    image.req_orientation = image.orientation;
    const bool alpha = image.alpha != 0;
    const std::uint32_t band = bandRows(tif, l.width, l.height);
    // Holds one band of packed 32-bit pixels, w wide and band rows high, and is reused for every
    // band.
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * band);
    // Fills rows [from, to) with grey and makes them opaque.
    const auto leaveMissing = [&](int from, int to) {
      for (int y = from; y < to; ++y) {
        std::memset(bitmap.row(y), kMissingGrey, static_cast<std::size_t>(w) * 3);
        if (alpha) std::memset(bitmap.alphaRow(y), 255, static_cast<std::size_t>(w));
      }
    };
    // The bitmap comes with the first band that decodes: a file from which nothing decodes costs
    // no more than one band.
    int failedBefore = 0;
    // Bands run from top to bottom, and row_offset tells the reader which row each band starts at.
    for (std::uint32_t y0 = 0; y0 < l.height; y0 += band) {
      const std::uint32_t rows = std::min(band, l.height - y0);
      const int errorsBefore = messages.errors;
      image.row_offset = static_cast<int>(y0);
      image.col_offset = 0;
      // A band counts as failed if the call returned 0 or if any error was logged during it, even
      // when the call itself succeeded.
      const bool ok = TIFFRGBAImageGet(&image, raster.data(), l.width, rows) != 0 && messages.errors == errorsBefore;
      if (bitmap.empty()) {
        if (!ok) {
          // Rows lost before the first good band are recorded and turned grey once the bitmap
          // exists.
          failedBefore = static_cast<int>(y0 + rows);
          continue;
        }
        bitmap = Bitmap::uninitialized(w, ht);
        if (alpha) bitmap.addAlpha();
        leaveMissing(0, failedBefore);
      }
      if (!ok) {
        incomplete = true;
        // After the bitmap exists, a failed band is left grey and decoding goes on with the next
        // band.
        leaveMissing(static_cast<int>(y0), static_cast<int>(y0 + rows));
        continue;
      }
      for (std::uint32_t r = 0; r < rows; ++r) {
        const int y = static_cast<int>(y0 + r);
        const std::uint32_t* s = raster.data() + static_cast<std::size_t>(r) * w;
        std::uint8_t* d = bitmap.row(y);
        for (int x = 0; x < w; ++x, d += 3) {
          const std::uint32_t p = s[x];
          // TIFFGetR, TIFFGetG, TIFFGetB and TIFFGetA take the bytes out of libtiff's packed
          // pixel, which are reordered here into the bitmap's B, G, R.
          const auto av = static_cast<std::uint8_t>(TIFFGetA(p));
          d[0] = static_cast<std::uint8_t>(TIFFGetB(p));
          d[1] = static_cast<std::uint8_t>(TIFFGetG(p));
          d[2] = static_cast<std::uint8_t>(TIFFGetR(p));
          if (alpha) {
            // libtiff hands out premultiplied colour for either kind of alpha.
            for (int c = 0; c < 3; ++c) d[c] = unpremultiply(d[c], av);
            bitmap.alphaRow(y)[x] = av;
          }
        }
      }
    }
    // Reached when no band decoded at all.
    if (bitmap.empty()) corrupt(messages.errors > 0 ? messages.reason() : kDamagedData);
    if (failedBefore > 0) incomplete = true;
  }
  picture.orientation = (l.orientation >= 1 && l.orientation <= 8) ? l.orientation : 1;
  // Both paths deliver rows as stored and hand the orientation tag to applyOrientation.
  applyOrientation(bitmap, picture.orientation);
  picture.bitmap = std::move(bitmap);
  picture.incomplete = incomplete;
  if (incomplete) picture.warning = "файл TIFF повреждён или обрывается: изображение загружено не полностью";
}

Bytes encodeTiff(const Bitmap& bitmap) {
  Bytes out;
  // A write-only memory file that grows out as libtiff writes.
  MemoryFile file{nullptr, &out, 0, 0};
  Messages messages;
  {
    // The inner scope closes the handle, and TIFFClose flushes pending output, before out is
    // trimmed below.
    TiffHandle h{open(file, "w", messages)};
    if (h.tif == nullptr) throw ImagingError(ImagingErrorKind::WriteFailed, "ошибка записи TIFF (" + messages.reason() + ")");
    TIFF* tif = h.tif;
    const bool alpha = bitmap.hasAlpha();
    const int channels = alpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(bitmap.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(bitmap.height()));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(channels));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The horizontal predictor stores differences between neighbouring samples, which LZW usually
    // compresses better.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (alpha) {
      const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // TIFFDefaultStripSize with 0 lets libtiff choose the rows per strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<std::uint8_t> line(static_cast<std::size_t>(bitmap.width()) * channels);
    for (int y = 0; y < bitmap.height(); ++y) {
      const std::uint8_t* s = bitmap.row(y);
      std::uint8_t* d = line.data();
      for (int x = 0; x < bitmap.width(); ++x, s += 3, d += channels) {
        // The bitmap's B, G, R becomes TIFF's R, G, B; alpha stays plain, matching
        // EXTRASAMPLE_UNASSALPHA.
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        if (alpha) d[3] = bitmap.alphaRow(y)[x];
      }
      if (TIFFWriteScanline(tif, line.data(), static_cast<std::uint32_t>(y), 0) < 0) {
        throw ImagingError(ImagingErrorKind::WriteFailed, "ошибка записи TIFF (" + messages.reason() + ")");
      }
    }
    if (!TIFFWriteDirectory(tif)) {
      throw ImagingError(ImagingErrorKind::WriteFailed, "ошибка записи TIFF (" + messages.reason() + ")");
    }
  }
  // Trims out to the furthest byte written, its logical length.
  out.resize(file.size);
  return out;
}

}  // namespace virmeya::codecs

// PNG through libpng: every colour type and depth read as 8-bit BGR (transparency kept in the alpha
// plane), written as 8-bit RGB or RGBA.
#include <algorithm>
#include <csetjmp>
#include <exception>
#include <memory>

#include <png.h>

#include "imaging/codecs/codec_internal.h"

namespace virmeya::codecs {

namespace {

// Ancillary chunks beyond these are decompression bombs, not pictures.
constexpr png_alloc_size_t kMaxChunkBytes = 16u << 20;
constexpr png_uint_32 kMaxCachedChunks = 1000;
constexpr int kCompressionLevel = 2;
constexpr std::uint8_t kMissingGrey = 128;
constexpr std::size_t kSignatureBytes = 8;
// Text chunks are never shown, and libpng allocates each one whole before reading it.
constexpr png_byte kTextChunks[] = "tEXt\0zTXt\0iTXt";

constexpr MessageRule kReasons[] = {
    {"Not a PNG file", "это не файл PNG"},
    {"ASCII conversion", "файл PNG испорчен пересылкой как текст"},
    {"CRC error", "контрольная сумма фрагмента не сходится"},
    {"IHDR", "неверный заголовок изображения"},
    {"bit depth", "неверная разрядность цвета"},
    {"color type", "неверный тип цвета"},
    {"PLTE", "неверная палитра"},
    {"palette", "неверная палитра"},
    {"Missing IHDR", "нет заголовка изображения"},
    {"chunk", "неверный фрагмент файла"},
    {"memory", "недостаточно памяти"},
};
constexpr const char* kDamagedData = "данные изображения повреждены";

struct MemoryInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
  bool ranOut = false;
};

struct ErrorState {
  std::string message;
};

void pngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
  if (state != nullptr && state->message.empty()) state->message = message;
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// libpng asks for picture data in blocks of several kilobytes. Where the file ends inside one, the
// block is completed with zeros so that the rows the real part holds are still decoded: zlib turns
// the zeros down at once (only inside an uncompressed block could they pass for a row or two of black,
// in a picture then reported incomplete anyway); a second read past the end stops libpng.
void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  const std::size_t available = std::min(length, in->size - in->pos);
  std::memcpy(out, in->data + in->pos, available);
  in->pos += available;
  if (available < length) {
    if (in->ranOut) png_error(png, "data ends");
    in->ranOut = true;
    std::memset(out + available, 0, length - available);
  }
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// How much of the file libpng may see: all of it, or up to the first chunk that claims more bytes than
// the file has left. libpng allocates a profile or text chunk whole before reading it, so a 41-byte
// file claiming a 2 GiB chunk would cost 2 GiB; cut there, the file simply ends early. Picture data
// running past the end is left in: libpng reads it piece by piece, and the rows it holds still count.
std::size_t trustworthyLength(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = kSignatureBytes;
  while (pos <= size && size - pos >= 8) {
    const std::uint64_t length = bigEndian32(data + pos);
    if (length + 12 > size - pos) return std::memcmp(data + pos + 4, "IDAT", 4) == 0 ? size : pos;
    pos += static_cast<std::size_t>(length) + 12;
  }
  return size;
}

// Whether a chunk of this type comes before the picture data.
bool hasChunk(const std::uint8_t* data, std::size_t size, const char* type) {
  std::size_t pos = kSignatureBytes;
  while (pos <= size && size - pos >= 8) {
    if (std::memcmp(data + pos + 4, type, 4) == 0) return true;
    if (std::memcmp(data + pos + 4, "IDAT", 4) == 0) return false;
    pos += static_cast<std::size_t>(bigEndian32(data + pos)) + 12;
  }
  return false;
}

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ErrorState errors;
  MemoryInput input;
  Reader(const std::uint8_t* data, std::size_t size) : input{data, trustworthyLength(data, size), 0} {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, pngError, pngWarning);
    if (png == nullptr) throw std::bad_alloc();
    info = png_create_info_struct(png);
    if (info == nullptr) {
      png_destroy_read_struct(&png, nullptr, nullptr);
      throw std::bad_alloc();
    }
    png_set_read_fn(png, &input, readFromMemory);
    const SizeLimits limits = sizeLimits();
    const auto side = static_cast<png_uint_32>(std::min<std::int64_t>(limits.maxSide, PNG_UINT_31_MAX));
    png_set_user_limits(png, side, side);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kTextChunks, 3);
  }
  ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }

  // Why libpng stopped before any row, in the user's words.
  [[noreturn]] void failed(bool rowsStarted) const {
    if (input.ranOut) corrupt(rowsStarted ? "обрывается раньше первой строки изображения" : "обрывается раньше данных изображения");
    corrupt(reasonFor(errors.message, kReasons, kDamagedData));
  }
};

// The size from IHDR (always the first chunk), so that an oversized picture is reported as too
// large rather than as libpng's refusal of the header.
void checkHeaderSize(const std::uint8_t* data, std::size_t size) {
  if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return;
  const std::uint32_t w = bigEndian32(data + 16);
  const std::uint32_t h = bigEndian32(data + 20);
  checkDecodeSize(w, h);
}

// Reads the rows, pass after pass for an interlaced picture: where(y) is the buffer of row y and
// done(y) takes the finished row after the last pass. Returns how many rows were finished before
// libpng stopped (all of them when nothing went wrong). The caller must set its own
// jump target again before calling libpng afterwards.
template <class Where, class Done>
png_uint_32 readRows(png_structp png, png_uint_32 height, int passes, Where where, Done done) {
  volatile png_uint_32 finished = 0;
  if (setjmp(png_jmpbuf(png))) return finished;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, where(y), nullptr);
      if (pass + 1 == passes) {
        done(y);
        finished = y + 1;
      }
    }
  }
  return height;
}

// The chunks after the picture data: damage there costs no pixel, so it is not reported.
void readEnd(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return;
  png_read_end(png, nullptr);
}

}  // namespace

PictureInfo probePng(const std::uint8_t* data, std::size_t size) {
  checkHeaderSize(data, size);
  Reader r(data, size);
  PictureInfo result;
  if (setjmp(png_jmpbuf(r.png))) r.failed(false);
  png_read_info(r.png, r.info);
  result.width = static_cast<int>(png_get_image_width(r.png, r.info));
  result.height = static_cast<int>(png_get_image_height(r.png, r.info));
  const int type = png_get_color_type(r.png, r.info);
  result.alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
  return result;
}

void decodePng(const std::uint8_t* data, std::size_t size, DecodedPicture& picture) {
  checkHeaderSize(data, size);
  Reader r(data, size);
  Bitmap bitmap;
  std::unique_ptr<std::uint8_t[]> rgba;
  if (setjmp(png_jmpbuf(r.png))) r.failed(false);

  png_read_info(r.png, r.info);
  const png_uint_32 width = png_get_image_width(r.png, r.info);
  const png_uint_32 height = png_get_image_height(r.png, r.info);
  checkDecodeSize(width, height);
  const int type = png_get_color_type(r.png, r.info);
  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
  png_charp profileName = nullptr;
  png_bytep profile = nullptr;
  png_uint_32 profileSize = 0;
  int compression = 0;
  if (png_get_iCCP(r.png, r.info, &profileName, &compression, &profile, &profileSize) != 0 && profile != nullptr) {
    picture.iccProfile.assign(profile, profile + profileSize);
  } else if (hasChunk(data, size, "iCCP")) {
    // libpng checks the profile itself and drops one it finds broken, without a word.
    picture.notice = "цветовой профиль, встроенный в файл, повреждён; цвета показаны без его учёта";
  }

  png_set_expand(r.png);  // palette to RGB, grey below 8 bits to 8 bits, tRNS to an alpha channel
  png_set_scale_16(r.png);
  png_set_gray_to_rgb(r.png);
  png_set_bgr(r.png);
  const int passes = png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  const std::size_t rowBytes = png_get_rowbytes(r.png, r.info);
  if (rowBytes != static_cast<std::size_t>(width) * (alpha ? 4 : 3)) corrupt("неожиданный формат строк");

  bitmap = takeStorage(picture, static_cast<int>(width), static_cast<int>(height));
  if (alpha) bitmap.addAlpha();
  // An interlaced picture with alpha needs all of its rows until the last pass; any other goes row by
  // row straight into the bitmap (alpha through one row of RGBA).
  if (alpha) rgba.reset(new std::uint8_t[rowBytes * (passes > 1 ? height : 1)]);
  const auto where = [&](png_uint_32 y) -> png_bytep {
    if (!alpha) return bitmap.row(static_cast<int>(y));
    return rgba.get() + (passes > 1 ? rowBytes * y : 0);
  };
  const auto done = [&](png_uint_32 y) {
    if (!alpha) return;
    const std::uint8_t* s = where(y);
    std::uint8_t* d = bitmap.row(static_cast<int>(y));
    std::uint8_t* a = bitmap.alphaRow(static_cast<int>(y));
    for (png_uint_32 x = 0; x < width; ++x, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      a[x] = s[3];
    }
  };
  const png_uint_32 finished = readRows(r.png, height, passes, where, done);
  if (finished == 0) r.failed(true);
  if (finished < height) {
    for (png_uint_32 y = finished; y < height; ++y) {
      std::memset(bitmap.row(static_cast<int>(y)), kMissingGrey, static_cast<std::size_t>(width) * 3);
      if (alpha) std::memset(bitmap.alphaRow(static_cast<int>(y)), 255, width);
    }
    picture.incomplete = true;
    picture.warning = "файл PNG повреждён или обрывается: изображение загружено не полностью";
  } else {
    readEnd(r.png);
  }
  picture.bitmap = std::move(bitmap);
}

namespace {

// Where an encode's bytes go. A sink that fails (a full disk) must not throw through libpng's C
// frames: its exception is kept and libpng is stopped through its error exit.
struct PngOutput {
  ByteSink* sink;
  std::exception_ptr failure;
};

void writeToSink(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  bool ok = true;
  try {
    out->sink->put(data, length);
  } catch (...) {
    out->failure = std::current_exception();
    ok = false;
  }
  if (!ok) png_error(png, "write failed");
}

void flushNothing(png_structp) {}

// One PNG encode of 8-bit RGB (or RGBA) rows, as every file we write is made; each step holds its own
// setjmp, as a longjmp needs a live frame.
class PngEncoder {
 public:
  PngEncoder(int width, int height, bool alpha, bool bgr, ByteSink& out) : output_{&out, {}} {
    write_.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors_, pngError, pngWarning);
    if (write_.png == nullptr) throw std::bad_alloc();
    write_.info = png_create_info_struct(write_.png);
    if (write_.info == nullptr) throw std::bad_alloc();
    if (setjmp(png_jmpbuf(write_.png))) failed();
    png_set_write_fn(write_.png, &output_, writeToSink, flushNothing);
    png_set_IHDR(write_.png, write_.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // zlib's level 2 with every row filter: on a 24-megapixel photo about 2.5 times faster than the
    // default level 6 for files about 5 % larger.
    png_set_compression_level(write_.png, kCompressionLevel);
    png_write_info(write_.png, write_.info);
    if (bgr) png_set_bgr(write_.png);
  }
  void writeRows(const std::uint8_t* first, std::size_t rowBytes, int count) {
    if (setjmp(png_jmpbuf(write_.png))) failed();
    for (int i = 0; i < count; ++i) png_write_row(write_.png, const_cast<std::uint8_t*>(first + rowBytes * i));
  }
  void finish() {
    if (setjmp(png_jmpbuf(write_.png))) failed();
    png_write_end(write_.png, nullptr);
  }

 private:
  [[noreturn]] void failed() {
    if (output_.failure) std::rethrow_exception(output_.failure);
    throw ImagingError(ImagingErrorKind::WriteFailed, "ошибка сжатия PNG (" + errors_.message + ")");
  }

  struct WriteStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStruct() {
      if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    }
  };
  ErrorState errors_;
  PngOutput output_;
  WriteStruct write_;  // last: destroyed first, even when the constructor fails
};

class PngRowSink final : public RowSink {
 public:
  PngRowSink(int width, int height, ByteSink& out)
      : rowBytes_(static_cast<std::size_t>(width) * 3), encoder_(width, height, false, false, out) {}
  void write(const std::uint8_t* band, int count) override { encoder_.writeRows(band, rowBytes_, count); }
  void finish() override { encoder_.finish(); }

 private:
  std::size_t rowBytes_;
  PngEncoder encoder_;
};

}  // namespace

Bytes encodePng(const Bitmap& bitmap) {
  BytesSink out(static_cast<std::size_t>(bitmap.width()) * bitmap.height());
  const bool alpha = bitmap.hasAlpha();
  PngEncoder encoder(bitmap.width(), bitmap.height(), alpha, true, out);
  if (alpha) {
    const auto rgba = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(bitmap.width()) * 4);
    for (int y = 0; y < bitmap.height(); ++y) {
      const std::uint8_t* s = bitmap.row(y);
      const std::uint8_t* a = bitmap.alphaRow(y);
      std::uint8_t* d = rgba.get();
      for (int x = 0; x < bitmap.width(); ++x, s += 3, d += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = a[x];
      }
      encoder.writeRows(rgba.get(), 0, 1);
    }
  } else {
    for (int y = 0; y < bitmap.height(); ++y) encoder.writeRows(bitmap.row(y), 0, 1);
  }
  encoder.finish();
  return out.take();
}

std::unique_ptr<RowSink> pngRowSink(int width, int height, ByteSink& out) {
  return std::make_unique<PngRowSink>(width, height, out);
}

}  // namespace virmeya::codecs

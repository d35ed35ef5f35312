// GIF through giflib: the first frame on its logical screen (transparency kept as alpha); written as
// one frame of at most 256 colours chosen by median cut, with one transparent index when needed.
#include <algorithm>

#include <gif_lib.h>

#include "imaging/codecs/codec_internal.h"

namespace virmeya::codecs {

namespace {

// Interlaced GIF rows arrive in four passes, taken from these start and step tables. For a frame
// 10 rows high: pass 0 gives rows 0 and 8, pass 1 row 4, pass 2 rows 2 and 6, and pass 3 rows 1,
// 3, 5, 7 and 9.
constexpr int kInterlaceStart[] = {0, 4, 2, 1};
constexpr int kInterlaceStep[] = {8, 8, 4, 2};
// GIF has only on/off transparency. When writing, alpha below 128 becomes the transparent index,
// and 128 or more keeps the pixel's colour.
constexpr std::uint8_t kAlphaThreshold = 128;

// A read cursor over the caller's bytes for giflib. readGif clamps every read, so pos never passes
// size.
struct MemoryInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

// giflib's input callback copies at most n bytes from pos and fewer at the end of the data,
// treating a negative n as 0. The short count it returns is how giflib learns the file ended
// early.
int readGif(GifFileType* gif, GifByteType* out, int n) {
  auto* in = static_cast<MemoryInput*>(gif->UserData);
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), in->size - in->pos);
  std::memcpy(out, in->data + in->pos, count);
  in->pos += count;
  return static_cast<int>(count);
}

// Owns the giflib handle, so it is closed on every exit, including the throws from gifFailed and
// corrupt.
struct Decoder {
  GifFileType* gif = nullptr;
  ~Decoder() {
    if (gif != nullptr) DGifCloseFile(gif, nullptr);
  }
};

// giflib's error codes in the user's words.
const char* reasonFor(int code) {
  switch (code) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON: return "файл GIF обрывается";
    case D_GIF_ERR_NOT_GIF_FILE: return "это не файл GIF";
    case D_GIF_ERR_NO_SCRN_DSCR: return "нет описания экрана";
    case D_GIF_ERR_NO_IMAG_DSCR: return "нет описания кадра";
    case D_GIF_ERR_NO_COLOR_MAP: return "нет палитры";
    case D_GIF_ERR_WRONG_RECORD: return "неизвестный тип записи";
    case D_GIF_ERR_DATA_TOO_BIG: return "кадр больше своего описания";
    case D_GIF_ERR_NOT_ENOUGH_MEM: return "недостаточно памяти";
    case D_GIF_ERR_IMAGE_DEFECT: return "данные кадра повреждены";
    default: return "данные GIF повреждены";
  }
}

// Leaves through corrupt with the reason in the user's words, so a giflib failure reads like any
// other damaged file.
[[noreturn]] void gifFailed(int code) { corrupt(reasonFor(code)); }

// DGifOpen reads the header, the screen description and the global palette through readGif. On
// failure only the error code it set is left to report.
GifFileType* openGif(MemoryInput& input) {
  int error = 0;
  GifFileType* gif = DGifOpen(&input, readGif, &error);
  if (gif == nullptr) gifFailed(error);
  return gif;
}

// Reads the records up to the first frame's descriptor; returns the transparent index its graphic
// control block names (-1 for none).
int readToFirstFrame(GifFileType* gif) {
  // Only the last graphic control block before the frame counts, since each one overwrites
  // transparent. A block whose length byte is under 4 is too short and is ignored.
  int transparent = -1;
  while (true) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) gifFailed(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) corrupt("в файле нет изображений");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) gifFailed(gif->Error);
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        GraphicsControlBlock gcb{};
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // Every sub-block of an extension must be consumed before giflib can read the next record
      // type.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) gifFailed(gif->Error);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    // Fills gif->Image with the frame's position, size, interlace flag and local palette. The next
    // reads are its pixel lines.
    if (DGifGetImageDesc(gif) == GIF_ERROR) gifFailed(gif->Error);
    return transparent;
  }
}

struct ScreenSize {
  int width, height;
};

// The picture's size, checked: the logical screen, where a writer left a side of it at 0 the first
// frame's extent. The probe and the decoder agree on it.
ScreenSize screenSize(const GifFileType* gif) {
  // The sums are taken in 64 bits so a large Left or Top cannot overflow. For example, SWidth 0
  // with a frame at Left 10 and Width 100 gives a screen 110 wide.
  const GifImageDesc& frame = gif->Image;
  const std::int64_t sw = gif->SWidth > 0 ? gif->SWidth : std::int64_t{frame.Left} + frame.Width;
  const std::int64_t sh = gif->SHeight > 0 ? gif->SHeight : std::int64_t{frame.Top} + frame.Height;
  checkDecodeSize(sw, sh);
  checkDecodeSize(frame.Width, frame.Height);
  return {static_cast<int>(sw), static_cast<int>(sh)};
}

}  // namespace

// Stops at the first frame's descriptor without reading pixels. Alpha is reported when a
// transparent index is named or when the frame leaves part of the screen uncovered, matching what
// decodeGif adds.
PictureInfo probeGif(const std::uint8_t* data, std::size_t size) {
  MemoryInput input{data, size, 0};
  Decoder d{openGif(input)};
  const int transparent = readToFirstFrame(d.gif);
  const ScreenSize screen = screenSize(d.gif);
  PictureInfo info;
  info.width = screen.width;
  info.height = screen.height;
  const GifImageDesc& frame = d.gif->Image;
  const bool covers = frame.Left == 0 && frame.Top == 0 && frame.Width >= screen.width && frame.Height >= screen.height;
  info.alpha = transparent >= 0 || !covers;
  return info;
}

void decodeGif(const std::uint8_t* data, std::size_t size, DecodedPicture& picture) {
  MemoryInput input{data, size, 0};
  Decoder d{openGif(input)};
  GifFileType* gif = d.gif;
  const int transparent = readToFirstFrame(gif);
  const ScreenSize screen = screenSize(gif);
  const GifImageDesc& frame = gif->Image;
  // A frame's own palette takes precedence over the global one.
  const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (map == nullptr || map->ColorCount <= 0 || map->Colors == nullptr) corrupt("нет палитры");

  const int w = screen.width, h = screen.height;
  const bool covers = frame.Left == 0 && frame.Top == 0 && frame.Width >= w && frame.Height >= h;
  // The global background entry fills the screen. Black is used when there is no global palette or
  // the index falls outside it.
  Bgr background = kBlack;
  if (gif->SColorMap != nullptr && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
    const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
    background = rgb(c.Red, c.Green, c.Blue);
  }
  Bitmap bitmap(w, h, background);
  // With a full-screen frame the alpha starts opaque and only transparent indices clear it.
  // Otherwise it starts clear, so the area around the frame stays transparent, and putLine marks
  // each drawn pixel 255.
  if (transparent >= 0 || !covers) bitmap.addAlpha(covers ? 255 : 0);

  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  // Maps a frame row onto the screen and skips pixels outside it, since a frame may extend past
  // the logical screen. Colours are stored blue first.
  auto putLine = [&](int frameRow) {
    const std::int64_t y = std::int64_t{frame.Top} + frameRow;
    if (y < 0 || y >= h) return;
    std::uint8_t* d = bitmap.row(static_cast<int>(y));
    std::uint8_t* a = bitmap.hasAlpha() ? bitmap.alphaRow(static_cast<int>(y)) : nullptr;
    for (int i = 0; i < frame.Width; ++i) {
      const std::int64_t x = std::int64_t{frame.Left} + i;
      if (x < 0 || x >= w) continue;
      const int index = line[i];
      // A transparent pixel keeps the background colour underneath and only clears its alpha.
      if (index == transparent) {
        if (a != nullptr) a[x] = 0;
        continue;
      }
      // An index beyond a short palette is drawn black, as browsers do.
      const GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
      d[3 * x] = c.Blue;
      d[3 * x + 1] = c.Green;
      d[3 * x + 2] = c.Red;
      if (a != nullptr) a[x] = 255;
    }
  };
  auto readLine = [&]() {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
    return true;
  };

  // A read failure after at least one line keeps the picture. The rows not reached stay as the
  // background.
  int rowsRead = 0;
  bool ok = true;
  if (frame.Interlace) {
    for (int pass = 0; pass < 4 && ok; ++pass) {
      for (int r = kInterlaceStart[pass]; r < frame.Height && ok; r += kInterlaceStep[pass]) {
        ok = readLine();
        if (ok) {
          putLine(r);
          ++rowsRead;
        }
      }
    }
  } else {
    for (int r = 0; r < frame.Height && ok; ++r) {
      ok = readLine();
      if (ok) {
        putLine(r);
        ++rowsRead;
      }
    }
  }
  if (!ok) {
    // Not one line decoded: the file is treated as unreadable rather than incomplete.
    if (rowsRead == 0) gifFailed(gif->Error);
    picture.incomplete = true;
    picture.warning = "файл GIF обрывается: изображение загружено не полностью";
  }
  picture.bitmap = std::move(bitmap);
}

namespace {

// Output callback: appends to the Bytes buffer and always reports all n bytes written.
int writeGif(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

[[noreturn]] void gifWriteFailed(int code) {
  const char* text = GifErrorString(code);
  throw ImagingError(ImagingErrorKind::WriteFailed, std::string("ошибка записи GIF (") + (text ? text : "?") + ")");
}

}  // namespace

Bytes encodeGif(const Bitmap& bitmap) {
  const int w = bitmap.width(), h = bitmap.height();
  // The screen and image descriptors hold each side in 16 bits.
  if (w > 0xFFFF || h > 0xFFFF) unsupported("GIF больше 65535 точек по стороне");
  bool anyTransparent = false;
  if (bitmap.hasAlpha()) {
    for (int y = 0; y < h && !anyTransparent; ++y) {
      const std::uint8_t* a = bitmap.alphaRow(y);
      anyTransparent = std::any_of(a, a + w, [](std::uint8_t v) { return v < kAlphaThreshold; });
    }
  }
  // When transparency is needed, median cut gets 255 colours so one index is left for it.
  Palette palette = quantizeMedianCut(bitmap, anyTransparent ? 255 : 256);
  int transparent = -1;
  if (anyTransparent) {
    // The transparent entry goes right after the quantized colours: 200 colours put it at index
    // 200. It overwrites the index of each pixel under the threshold, with indices laid out as w
    // per row.
    transparent = static_cast<int>(palette.colours.size());
    palette.colours.push_back(kBlack);
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* a = bitmap.alphaRow(y);
      std::uint8_t* idx = palette.indices.data() + static_cast<std::size_t>(y) * w;
      for (int x = 0; x < w; ++x) {
        if (a[x] < kAlphaThreshold) idx[x] = static_cast<std::uint8_t>(transparent);
      }
    }
  }
  // A GIF colour map holds a power of two entries, at least 2. So 201 colours give 256, 3 give 4
  // and 1 gives 2, and the padding entries are black.
  int mapSize = 2;
  while (mapSize < static_cast<int>(palette.colours.size())) mapSize *= 2;
  std::vector<GifColorType> colours(mapSize, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < palette.colours.size(); ++i) {
    colours[i] = GifColorType{palette.colours[i].r, palette.colours[i].g, palette.colours[i].b};
  }

  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, writeGif, &error);
  if (gif == nullptr) gifWriteFailed(error);
  struct Close {
    GifFileType* gif;
    ~Close() {
      if (gif != nullptr) EGifCloseFile(gif, nullptr);
    }
  } close{gif};
  ColorMapObject* map = GifMakeMapObject(mapSize, colours.data());
  // A null map is reported as an allocation failure.
  if (map == nullptr) throw std::bad_alloc();
  struct FreeMap {
    ColorMapObject* map;
    ~FreeMap() { GifFreeMapObject(map); }
  } freeMap{map};
  // Selects GIF89, the version that carries the graphic control extension.
  EGifSetGifVersion(gif, true);
  // Colour resolution 8, background index 0, with the global palette that every frame uses.
  if (EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_ERROR) gifWriteFailed(gif->Error);
  if (transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = transparent;
    GifByteType block[4];
    const std::size_t length = EGifGCBToExtension(&gcb, block);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block) == GIF_ERROR) {
      gifWriteFailed(gif->Error);
    }
  }
  // One non-interlaced frame covering the whole screen, with no local palette, so the global one
  // applies.
  if (EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_ERROR) gifWriteFailed(gif->Error);
  for (int y = 0; y < h; ++y) {
    if (EGifPutLine(gif, palette.indices.data() + static_cast<std::size_t>(y) * w, w) == GIF_ERROR) {
      gifWriteFailed(gif->Error);
    }
  }
  // EGifCloseFile writes the trailer and frees the handle; the guard must not close it again.
  int closeError = 0;
  const int rc = EGifCloseFile(gif, &closeError);
  close.gif = nullptr;
  // closeError carries the trailer's failure, since gif->Error cannot be read once the handle is
  // freed.
  if (rc == GIF_ERROR) gifWriteFailed(closeError);
  return out;
}

}  // namespace virmeya::codecs

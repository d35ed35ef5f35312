// TGA: colour-mapped, true-colour and grey, plain and run-length encoded, any origin corner;
// written as plain 24-bit (32-bit with alpha), top-down, with the version 2 footer.
#include <algorithm>

#include "imaging/codecs/codec_internal.h"

namespace virmeya::codecs {

namespace {

// Fixed length of the TGA header; the image ID field, then the colour map, then the pixel data
// follow it, so pixel data starts at kHeaderSize + idLength + the map's size.
constexpr std::size_t kHeaderSize = 18;
// Descriptor bit 5: when set, the first stored row is the top row; when clear, rows run bottom-up
// and the decoder flips them.
constexpr std::uint8_t kTopDown = 0x20;
// Descriptor bit 4: when set, each stored row runs right to left and the decoder mirrors it.
constexpr std::uint8_t kRightToLeft = 0x10;

// Fields are widened to int so that later arithmetic, such as a stored index minus mapFirst or a
// depth turned into bytes, cannot wrap at 8 or 16 bits.
struct TgaHeader {
  int idLength, mapType, type;
  int mapFirst, mapLength, mapEntryBits;
  int width, height, depth, descriptor;
};

// Reads the 18 header bytes in file order; the four skipped bytes are the x and y origin, which
// neither the probe nor the decoder uses.
TgaHeader parseHeader(const std::uint8_t* data, std::size_t size) {
  ByteReader r(data, size);
  TgaHeader h{};
  h.idLength = r.u8();
  h.mapType = r.u8();
  h.type = r.u8();
  h.mapFirst = r.u16le();
  h.mapLength = r.u16le();
  h.mapEntryBits = r.u8();
  r.skip(4);
  h.width = r.u16le();
  h.height = r.u16le();
  h.depth = r.u8();
  h.descriptor = r.u8();
  return h;
}

// One pixel of `bits` bits (15/16: 5-5-5 with the attribute bit as alpha) to B, G, R, A.
inline void unpack(const std::uint8_t* s, int bits, std::uint8_t out[4]) {
  // For 15 and 16 bits each 5-bit channel is scaled to 0..255 with rounding as (c*255+15)/31: 31
  // gives 7920/31 = 255, 16 gives 4095/31 = 132, 1 gives 270/31 = 8; the low five bits are blue.
  switch (bits) {
    case 8: out[0] = out[1] = out[2] = s[0]; out[3] = 255; break;
    case 15:
    case 16: {
      const unsigned v = s[0] | s[1] << 8;
      out[0] = static_cast<std::uint8_t>(((v & 0x1F) * 255 + 15) / 31);
      out[1] = static_cast<std::uint8_t>(((v >> 5 & 0x1F) * 255 + 15) / 31);
      out[2] = static_cast<std::uint8_t>(((v >> 10 & 0x1F) * 255 + 15) / 31);
      // Only 16-bit pixels take alpha from the attribute bit; 15-bit pixels are always opaque.
      out[3] = (bits == 16 && (v & 0x8000) == 0) ? 0 : 255;
      break;
    }
    case 24: out[0] = s[0]; out[1] = s[1]; out[2] = s[2]; out[3] = 255; break;
    // Only 32 reaches here: decodeTga rejects every other depth before calling, so s holds B, G,
    // R, A.
    default: out[0] = s[0]; out[1] = s[1]; out[2] = s[2]; out[3] = s[3]; break;
  }
}

}  // namespace

// Reports alpha when the descriptor declares attribute bits and the pixel or map entry format can
// carry them (32 or 16 bits, or 32-bit map entries).
PictureInfo probeTga(const std::uint8_t* data, std::size_t size) {
  const TgaHeader h = parseHeader(data, size);
  checkDecodeSize(h.width, h.height);
  PictureInfo info;
  info.width = h.width;
  info.height = h.height;
  info.alpha = (h.descriptor & 0x0F) != 0 && (h.depth == 32 || h.depth == 16 || h.mapEntryBits == 32);
  return info;
}

void decodeTga(const std::uint8_t* data, std::size_t size, DecodedPicture& picture) {
  const TgaHeader h = parseHeader(data, size);
  checkDecodeSize(h.width, h.height);
  // The low three bits of the image type give the kind (1 colour-mapped, 2 true colour, 3 grey)
  // and bit 3 marks run-length encoding, so type 10 = 8|2 is run-length true colour.
  const int base = h.type & 7;
  const bool rle = (h.type & 8) != 0;
  const bool mapped = base == 1;
  if (mapped && (h.mapType != 1 || h.mapLength == 0)) corrupt("нет палитры");
  // For colour-mapped images the colour format is that of the map entries; the stored value of
  // depth bits is only an index.
  const int pixelBits = mapped ? h.mapEntryBits : h.depth;
  if (pixelBits != 8 && pixelBits != 15 && pixelBits != 16 && pixelBits != 24 && pixelBits != 32) {
    unsupported(std::to_string(pixelBits) + "-битный TGA");
  }
  if (mapped && h.depth != 8 && h.depth != 16) unsupported("палитровый TGA с индексами по " + std::to_string(h.depth) + " бит");
  if (base == 3 && h.depth != 8) unsupported(std::to_string(h.depth) + "-битный серый TGA");
  // Rounded up to whole bytes: depth 15 gives 2, 24 gives 3, 8 gives 1.
  const int fileBytes = (h.depth + 7) / 8;  // bytes per stored pixel (or index)
  const int entryBytes = (pixelBits + 7) / 8;

  ByteReader r(data, size);
  // Skips the image ID field, whose content is not used.
  r.seek(kHeaderSize + h.idLength);
  std::vector<std::uint8_t> map;  // the colour map as B, G, R, A
  // The map is read whenever one is present, even for true-colour or grey images, so that the
  // reader ends up at the pixel data; it is only unpacked when the image is colour-mapped.
  if (h.mapType == 1) {
    const std::uint8_t* m = r.take(static_cast<std::uint64_t>(h.mapLength) * ((h.mapEntryBits + 7) / 8));
    if (mapped) {
      map.resize(static_cast<std::size_t>(h.mapLength) * 4);
      // Here pixelBits equals mapEntryBits, so entryBytes is the stride of the stored map entries.
      for (int i = 0; i < h.mapLength; ++i) unpack(m + i * entryBytes, pixelBits, map.data() + 4 * i);
    }
  }

  const std::size_t count = static_cast<std::size_t>(h.width) * h.height;
  // A packet covers at most 128 pixels: data too short even for that is refused before allocating.
  const std::uint64_t leastBytes = rle ? (count + 127) / 128 * (1 + static_cast<std::uint64_t>(fileBytes))
                                       : static_cast<std::uint64_t>(count) * fileBytes;
  // Worked example: 1000 run-length pixels at 3 bytes need at least 8 packets of 1 + 3 bytes = 32
  // bytes; 1000 plain pixels need 3000 bytes.
  if (leastBytes > r.remaining()) corrupt("данные изображения обрываются");
  // Plain pixels are read where they lie in the file; run-length data is expanded first.
  std::vector<std::uint8_t> expanded;
  // Whichever source it points at, the pixels lie row after row in file order at fileBytes per
  // pixel, which the conversion loop below relies on.
  const std::uint8_t* stored = nullptr;
  // Set when run-length data ends before the picture is full; the picture is then kept with the
  // missing pixels zeroed and marked incomplete.
  bool incomplete = false;
  if (!rle) {
    stored = r.take(static_cast<std::uint64_t>(count) * fileBytes);
  } else {
    expanded.resize(count * fileBytes);
    stored = expanded.data();
    // Packets may run on from one row into the next (many writers do so), never past the picture.
    std::size_t done = 0;
    while (done < count) {
      if (r.remaining() == 0) {
        incomplete = true;
        break;
      }
      const std::uint8_t head = r.u8();
      // The low seven bits plus one give 1..128 pixels; with the high bit set the packet holds one
      // value repeated n times, otherwise n literal values. For example, head 0x83 is a run of 4
      // and head 0x02 is 3 literal pixels.
      const std::size_t n = (head & 0x7F) + 1u;
      // A packet that would pass the last pixel is refused rather than clipped.
      if (n > count - done) corrupt("серия выходит за пределы изображения");
      std::uint8_t* d = expanded.data() + done * fileBytes;
      if (head & 0x80) {
        if (r.remaining() < static_cast<std::size_t>(fileBytes)) {
          incomplete = true;
          break;
        }
        const std::uint8_t* v = r.take(fileBytes);
        for (std::size_t i = 0; i < n; ++i) std::memcpy(d + i * fileBytes, v, fileBytes);
      } else {
        if (r.remaining() < n * fileBytes) {
          incomplete = true;
          break;
        }
        std::memcpy(d, r.take(n * fileBytes), n * fileBytes);
      }
      done += n;
    }
    // Every pixel that no packet reached becomes zero bytes.
    if (incomplete) std::fill(expanded.begin() + static_cast<std::ptrdiff_t>(done * fileBytes), expanded.end(), 0);
  }

  const bool alphaBits = (h.descriptor & 0x0F) != 0;
  // An alpha plane is made only for 32-bit pixels, or for 16-bit pixels with attribute bits
  // declared; 15-bit and 24-bit pixels never get one.
  const bool wantAlpha = pixelBits == 32 || (pixelBits == 16 && alphaBits);
  Bitmap bitmap = Bitmap::uninitialized(h.width, h.height);
  if (wantAlpha) bitmap.addAlpha();
  const bool topDown = (h.descriptor & kTopDown) != 0;
  const bool rightToLeft = (h.descriptor & kRightToLeft) != 0;
  const int mapCount = h.mapLength;
  bool anyAlpha = false;
  for (int sy = 0; sy < h.height; ++sy) {
    // Bottom-up files put stored row 0 into the last bitmap row.
    const int y = topDown ? sy : h.height - 1 - sy;
    const std::uint8_t* s = stored + static_cast<std::size_t>(sy) * h.width * fileBytes;
    std::uint8_t* d = bitmap.row(y);
    std::uint8_t* a = wantAlpha ? bitmap.alphaRow(y) : nullptr;
    // The fast path holds because the bitmap rows are B, G, R at 3 bytes per pixel, the same as
    // plain 24-bit TGA rows read left to right.
    if (!mapped && h.depth == 24 && !rightToLeft) {  // stored exactly as our rows
      std::memcpy(d, s, static_cast<std::size_t>(h.width) * 3);
      continue;
    }
    for (int sx = 0; sx < h.width; ++sx, s += fileBytes) {
      const int x = rightToLeft ? h.width - 1 - sx : sx;
      std::uint8_t px[4];
      if (mapped) {
        // A 16-bit index is little-endian; mapFirst is the index of the first map entry, so with
        // mapFirst 16 a stored 20 selects entry 4.
        const int index = (fileBytes == 2 ? (s[0] | s[1] << 8) : s[0]) - h.mapFirst;
        if (index < 0 || index >= mapCount) corrupt("номер цвета за пределами палитры");
        std::memcpy(px, map.data() + 4 * index, 4);
      } else {
        unpack(s, h.depth, px);
      }
      d[3 * x] = px[0];
      d[3 * x + 1] = px[1];
      d[3 * x + 2] = px[2];
      if (a != nullptr) {
        a[x] = px[3];
        // Tracks whether any pixel has nonzero alpha; the check below uses it to drop a plane that
        // is all zero.
        anyAlpha = anyAlpha || px[3] != 0;
      }
    }
  }
  // Old writers put 32-bit pixels with an unused, zero fourth byte: that is an opaque picture.
  if (wantAlpha && !anyAlpha && !alphaBits) bitmap.dropAlpha();
  picture.bitmap = std::move(bitmap);
  picture.incomplete = incomplete;
  // The warning goes with the incomplete flag, so callers can show it with the partial picture.
  if (incomplete) picture.warning = "файл TGA обрывается: изображение загружено не полностью";
}

void writeTga(const Bitmap& bitmap, ByteSink& sink) {
  const bool alpha = bitmap.hasAlpha();
  const int w = bitmap.width(), h = bitmap.height();
  // The width and height fields of the header are 16-bit.
  if (w > 0xFFFF || h > 0xFFFF) unsupported("TGA больше 65535 точек по стороне");
  const int bytes = alpha ? 4 : 3;
  Bytes out;
  out.reserve(kHeaderSize);
  ByteWriter wr(out);
  // Header: no ID field, no colour map, type 2, five zero colour-map bytes, zero x and y origin,
  // width, height, depth, and a descriptor of top-down plus 8 attribute bits when there is alpha.
  wr.u8(0);
  wr.u8(0);
  wr.u8(2);  // plain true colour
  wr.zeros(5);
  wr.u16le(0);
  wr.u16le(0);
  wr.u16le(static_cast<unsigned>(w));
  wr.u16le(static_cast<unsigned>(h));
  wr.u8(alpha ? 32 : 24);
  wr.u8(kTopDown | (alpha ? 8 : 0));
  // The header is sent before the rows, and the buffer is emptied so that it can hold the footer
  // afterwards.
  sink.put(out.data(), out.size());
  out.clear();
  for (int y = 0; y < h; ++y) {
    // Each row is written straight into space claimed from the sink, w * bytes long, with no
    // intermediate row buffer.
    std::uint8_t* d = sink.claim(static_cast<std::size_t>(w) * bytes);
    const std::uint8_t* s = bitmap.row(y);
    const std::uint8_t* a = alpha ? bitmap.alphaRow(y) : nullptr;
    for (int x = 0; x < w; ++x, s += 3, d += bytes) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      if (alpha) d[3] = a[x];
    }
  }
  // The footer is two zero offsets, the 17-character signature and a NUL: 26 bytes, the figure
  // encodeTga reserves.
  wr.u32le(0);  // no extension area
  wr.u32le(0);  // no developer area
  for (const char c : std::string_view("TRUEVISION-XFILE.")) wr.u8(static_cast<unsigned char>(c));
  wr.u8(0);
  sink.put(out.data(), out.size());
}

Bytes encodeTga(const Bitmap& bitmap) {
  // Exact output size: for a 10 x 10 opaque bitmap, 18 + 300 + 26 = 344 bytes.
  BytesSink sink(kHeaderSize + static_cast<std::size_t>(bitmap.width()) * bitmap.height() * (bitmap.hasAlpha() ? 4 : 3) + 26);
  writeTga(bitmap, sink);
  return sink.take();
}

}  // namespace virmeya::codecs

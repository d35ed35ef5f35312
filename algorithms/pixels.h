// Pixels: an RGB buffer (blue, green, red bytes) that can be held supersampled at an integer scale
// and reduced back to the picture's size by an offset-block average. The region mosaic paints its
// regions into one at scale 2 to soften every edge by one pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "algorithms/large_buffer.h"
#include "imaging/bitmap.h"

namespace virmeya {

class Pixels {
 public:
  Pixels() = default;

  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }
  int scale() const noexcept { return scale_; }
  int scaledWidth() const noexcept { return scale_ * width_; }
  int scaledHeight() const noexcept { return scale_ * height_; }
  int rowBytes() const noexcept { return 3 * width_; }
  int scaledRowBytes() const noexcept { return 3 * scale_ * width_; }

  // The stored rows: scaledHeight() rows of scaledRowBytes() bytes (at scale 1 the picture's own).
  std::span<std::uint8_t> row(int y) noexcept {
    return {data_.data() + static_cast<std::size_t>(y) * storedRowBytes(), static_cast<std::size_t>(storedRowBytes())};
  }
  std::span<const std::uint8_t> row(int y) const noexcept {
    return {data_.data() + static_cast<std::size_t>(y) * storedRowBytes(), static_cast<std::size_t>(storedRowBytes())};
  }

  // width × height at `scale` (at least 1), every byte `fill`.
  void allocate(int width, int height, int scale, std::uint8_t fill);
  // The bitmap's pixels, then supersampled when scale > 1.
  void loadFromBitmap(const Bitmap& bitmap, int scale = 1);

  // Writes one picture pixel. At scale 1 a pixel outside the picture is skipped. Supersampled, the
  // block is written row by row and the whole call stops at the first supersample in the buffer's
  // last column or last row (or outside it): those are never written, and downsample() replaces
  // every output pixel whose average would include them.
  void setPixel(int x, int y, Bgr colour) noexcept {
    if (scale_ == 2 && x >= 0 && y >= 0 && x < width_ - 1 && y < height_ - 1) {
      // The common case of the mosaic's target: a whole 2 × 2 block inside the buffer.
      std::uint8_t* p = data_.data() + static_cast<std::size_t>(2 * y) * storedRowBytes() + 6 * static_cast<std::size_t>(x);
      std::uint8_t* q = p + storedRowBytes();
      p[0] = p[3] = q[0] = q[3] = colour.b;
      p[1] = p[4] = q[1] = q[4] = colour.g;
      p[2] = p[5] = q[2] = q[5] = colour.r;
      return;
    }
    setPixelChecked(x, y, colour);
  }
  // The three bytes at stored row y, pixel column x, whatever the scale; no bounds check.
  Bgr rawPixel(int x, int y) const noexcept {
    const std::uint8_t* p = data_.data() + static_cast<std::size_t>(y) * storedRowBytes() + 3 * static_cast<std::size_t>(x);
    return Bgr{p[0], p[1], p[2]};
  }
  // Picture pixel (x, y); nothing outside the picture. Supersampled, the truncated mean of the
  // s × s block one supersample below and right of the pixel's own block (rows s·y + 1 … s·y + s,
  // columns s·x + 1 … s·x + s), which mixes the pixel with its right, lower and lower-right
  // neighbours. For the last column or row that block leaves the buffer; it is then cut to the
  // buffer and averaged over what remains.
  std::optional<Bgr> averagePixel(int x, int y) const noexcept;

  // Scale 1 → `scale`: every pixel copied into its block.
  void upsample(int scale);
  // scale() → 1 by averagePixel; the last row repeats the row above it and the last two columns
  // repeat column W − 3 (the averages that would read unwritten supersamples). A picture narrower
  // than 3 or lower than 2 pixels has no such columns or row: each of its pixels averages the
  // supersamples of its own block that setPixel can write.
  void downsample();
  // Reduces to scale 1 when needed and copies the rows into the bitmap, which must be of the
  // buffer's size (it is then 24-bit by construction).
  void saveToBitmap(Bitmap& bitmap);

 private:
  int storedRowBytes() const noexcept { return 3 * scale_ * width_; }
  void setPixelChecked(int x, int y, Bgr colour) noexcept;
  // The reduced picture written straight into `out` (width × height rows of a bitmap).
  void reduceInto(Bitmap& out) const;

  int width_ = 0;
  int height_ = 0;
  int scale_ = 1;
  LargeBuffer<std::uint8_t> data_;
};

}  // namespace virmeya

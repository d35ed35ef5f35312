// The supersampled RGB buffer: blocks, the offset-block average and the reduction with its edge
// copies.
#include "algorithms/pixels.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "imaging/parallel.h"

namespace virmeya {

void Pixels::allocate(int width, int height, int scale, std::uint8_t fill) {
  if (width < 0 || height < 0 || scale < 1) throw std::invalid_argument("Pixels: размер или масштаб недопустим");
  width_ = width;
  height_ = height;
  scale_ = scale;
  // scale_ is set first because scaledHeight() and scaledRowBytes() read it; for example, 4 × 3 at
  // scale 2 gives 6 rows of 24 bytes, 144 bytes in all.
  data_.assign(static_cast<std::size_t>(scaledHeight()) * static_cast<std::size_t>(scaledRowBytes()), fill);
}

void Pixels::loadFromBitmap(const Bitmap& bitmap, int scale) {
  // Checked before any field changes; upsample's own check would come only after the rows had been
  // replaced.
  if (scale < 1) throw std::invalid_argument("Pixels: масштаб недопустим");
  width_ = bitmap.width();
  height_ = bitmap.height();
  // scale_ is set to 1 before the copy, since row() strides by the stored row width and upsample
  // accepts only a scale-1 buffer.
  scale_ = 1;
  data_.resize(static_cast<std::size_t>(height_) * static_cast<std::size_t>(rowBytes()));
  parallelRows(height_, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) std::memcpy(row(y).data(), bitmap.row(y), static_cast<std::size_t>(rowBytes()));
  });
  upsample(scale);
}

void Pixels::upsample(int scale) {
  if (scale_ != 1) throw std::logic_error("Pixels: буфер уже увеличен");
  if (scale < 1) throw std::invalid_argument("Pixels: масштаб недопустим");
  if (scale == 1) return;
  const int s = scale;
  const std::size_t scaledRow = static_cast<std::size_t>(3 * s * width_);
  // The blocks go into a separate buffer because rawPixel below still reads the scale-1 rows of
  // data_; scale_ changes only after the move. For example, at s = 2 pixel (1, y) fills
  // supersamples 2 and 3 of rows 2y and 2y + 1.
  LargeBuffer<std::uint8_t> scaled(static_cast<std::size_t>(s * height_) * scaledRow);
  parallelRows(height_, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* first = scaled.data() + static_cast<std::size_t>(s * y) * scaledRow;
      for (int x = 0; x < width_; ++x) {
        const Bgr c = rawPixel(x, y);
        for (int k = 0; k < s; ++k) {
          std::uint8_t* p = first + 3 * static_cast<std::size_t>(s * x + k);
          p[0] = c.b;
          p[1] = c.g;
          p[2] = c.r;
        }
      }
      // The row just filled is copied to the block's other s − 1 rows.
      for (int k = 1; k < s; ++k) std::memcpy(first + k * scaledRow, first, scaledRow);
    }
  });
  data_ = std::move(scaled);
  scale_ = s;
}

void Pixels::setPixelChecked(int x, int y, Bgr colour) noexcept {
  const int s = scale_;
  if (s == 1) {
    if (x < 0 || x > width_ - 1 || y < 0 || y > height_ - 1) return;
    std::uint8_t* p = data_.data() + static_cast<std::size_t>(y) * storedRowBytes() + 3 * static_cast<std::size_t>(x);
    p[0] = colour.b;
    p[1] = colour.g;
    p[2] = colour.r;
    return;
  }
  // For example, at s = 2 and x = W − 1 the first row writes column 2W − 2; column 2W − 1 then
  // exceeds lastColumn and the call returns, so only one supersample of that block is set.
  const int lastColumn = scaledWidth() - 2, lastRow = scaledHeight() - 2;
  for (int r = s * y; r < s * y + s; ++r) {
    for (int c = s * x; c < s * x + s; ++c) {
      if (c < 0 || c > lastColumn || r < 0 || r > lastRow) return;
      std::uint8_t* p = data_.data() + static_cast<std::size_t>(r) * storedRowBytes() + 3 * static_cast<std::size_t>(c);
      p[0] = colour.b;
      p[1] = colour.g;
      p[2] = colour.r;
    }
  }
}

std::optional<Bgr> Pixels::averagePixel(int x, int y) const noexcept {
  if (x < 0 || x > width_ - 1 || y < 0 || y > height_ - 1) return std::nullopt;
  if (scale_ == 1) return rawPixel(x, y);
  const int s = scale_;
  // Both ends are capped at the buffer's last row and column. For example, at s = 2 and x = W − 1,
  // c1 = 2W − 1, so each row adds only one supersample.
  const int r1 = std::min(s * y + s, scaledHeight() - 1), c1 = std::min(s * x + s, scaledWidth() - 1);
  unsigned sum[3] = {0, 0, 0};
  unsigned count = 0;
  for (int r = s * y + 1; r <= r1; ++r) {
    for (int c = s * x + 1; c <= c1; ++c) {
      const Bgr p = rawPixel(c, r);
      sum[0] += p.b;
      sum[1] += p.g;
      sum[2] += p.r;
      ++count;
    }
  }
  if (count == 0) return rawPixel(s * x, s * y);  // a one-supersample-wide buffer: only the corner exists
  return Bgr{static_cast<std::uint8_t>(sum[0] / count), static_cast<std::uint8_t>(sum[1] / count),
             static_cast<std::uint8_t>(sum[2] / count)};
}

// Both callers reach this only at scale 2 or more. The small-picture branch relies on that: at
// scale 1 a last-column pixel would have no supersample to count.
void Pixels::reduceInto(Bitmap& out) const {
  const int w = width_, h = height_, s = scale_;
  if (w < 3 || h < 2) {
    // Too small for the edge copies: each pixel averages what setPixel writes of its own block (all
    // of it inside; in the last column the first row only, without the buffer's last column; in the
    // last row the rows above the buffer's last one).
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int r1 = x == w - 1 ? s * y : std::min(s * y + s - 1, scaledHeight() - 2);
        const int c1 = std::min(s * x + s - 1, scaledWidth() - 2);
        unsigned sum[3] = {0, 0, 0};
        unsigned count = 0;
        for (int r = s * y; r <= r1; ++r) {
          for (int c = s * x; c <= c1; ++c) {
            const Bgr p = rawPixel(c, r);
            sum[0] += p.b;
            sum[1] += p.g;
            sum[2] += p.r;
            ++count;
          }
        }
        out.setPixel(x, y, Bgr{static_cast<std::uint8_t>(sum[0] / count), static_cast<std::uint8_t>(sum[1] / count),
                               static_cast<std::uint8_t>(sum[2] / count)});
      }
    }
    return;
  }
  // Rows 0 … H − 2; the last row repeats row H − 2 (its averages are those of row H − 2).
  parallelRows(h - 1, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* o = out.row(y);
      if (s == 2) {
        // Rows 2y + 1 and 2y + 2, columns 2x + 1 and 2x + 2.
        const std::uint8_t* a = row(2 * y + 1).data() + 3;
        const std::uint8_t* b = row(2 * y + 2).data() + 3;
        for (int x = 0; x <= w - 3; ++x, a += 6, b += 6, o += 3) {
          for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>((a[c] + a[c + 3] + b[c] + b[c + 3]) >> 2);
        }
      } else {
        for (int x = 0; x <= w - 3; ++x, o += 3) {
          // x and y lie inside the picture here, so the optional always holds a value.
          const Bgr p = *averagePixel(x, y);
          o[0] = p.b;
          o[1] = p.g;
          o[2] = p.r;
        }
      }
      // The last two columns repeat column W − 3.
      std::memcpy(o, o - 3, 3);
      std::memcpy(o + 3, o - 3, 3);
    }
  });
  // The branch above guarantees h ≥ 2, so row H − 2 exists.
  std::memcpy(out.row(h - 1), out.row(h - 2), 3 * static_cast<std::size_t>(w));
}

void Pixels::downsample() {
  if (scale_ == 1) return;
  // The result goes into a separate bitmap because reduceInto reads data_ at the old scale.
  Bitmap reduced = Bitmap::uninitialized(width_, height_);
  reduceInto(reduced);
  // scale_ drops to 1 before row() is used, since row() strides by the stored width. The resize
  // keeps the leading bytes, and the loop below overwrites them.
  scale_ = 1;
  data_.resize(static_cast<std::size_t>(height_) * static_cast<std::size_t>(rowBytes()));
  for (int y = 0; y < height_; ++y) std::memcpy(row(y).data(), reduced.row(y), static_cast<std::size_t>(rowBytes()));
}

void Pixels::saveToBitmap(Bitmap& bitmap) {
  // Throws before anything changes, so the buffer and the bitmap stay as they were.
  if (bitmap.width() != width_ || bitmap.height() != height_) {
    throw std::invalid_argument("Pixels: размер картинки не совпадает с буфером");
  }
  if (width_ == 0 || height_ == 0) return;
  if (scale_ != 1) {
    // Reduced straight into the bitmap; the buffer then holds the same rows at scale 1.
    reduceInto(bitmap);
    scale_ = 1;
    // Copying the reduced rows back leaves the buffer as downsample would, without a second
    // temporary bitmap.
    data_.resize(static_cast<std::size_t>(height_) * static_cast<std::size_t>(rowBytes()));
    parallelRows(height_, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) std::memcpy(row(y).data(), bitmap.row(y), static_cast<std::size_t>(rowBytes()));
    });
    return;
  }
  // At scale 1 the stored rows already are the picture's rows, so they are copied as they stand.
  parallelRows(height_, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) std::memcpy(bitmap.row(y), row(y).data(), static_cast<std::size_t>(rowBytes()));
  });
}

}  // namespace virmeya

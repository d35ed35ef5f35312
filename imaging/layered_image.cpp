// The layered document and its merge rule.
#include "imaging/layered_image.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "imaging/errors.h"
#include "imaging/parallel.h"

namespace virmeya {

// The scalar reference for every blend operation; the row kernels below must give the same values.
// All divisions act on non-negative operands, so they truncate downward. The colour dodge test for
// s = 255 keeps the divisor 255 − s from being zero. Example for hard light with s = 200 and d =
// 100: 255 − 155·55/128 = 255 − 66 = 189. Example for screen with s = d = 128: 255 − 127·127/256 =
// 255 − 63 = 192.
int blendChannel(BlendOp op, int s, int d) noexcept {
  switch (op) {
    case BlendOp::Copy: return s;
    case BlendOp::Lighten: return std::max(d, s);
    case BlendOp::Darken:
    case BlendOp::Minimum: return std::min(d, s);
    case BlendOp::HardLight:
      return s >= 128 ? 255 - (255 - d) * (255 - s) / 128 : s * d / 128;
    case BlendOp::Screen: return 255 - (255 - d) * (255 - s) / 256;
    case BlendOp::ColorDodge: return s == 255 ? 255 : std::min(255, d * 256 / (255 - s));
  }
  // Reached only for a value outside the listed enumerators; the upper layer's value is then
  // returned unchanged.
  return s;
}

namespace {

// op(s, d) for every pair, so the divisions and branches of the blend operations leave the hot loop.
template <BlendOp Op>
const std::uint8_t* blendTable() {
  static const std::vector<std::uint8_t> table = [] {
    std::vector<std::uint8_t> t(256 * 256);
    for (int s = 0; s < 256; ++s) {
      for (int d = 0; d < 256; ++d) t[static_cast<std::size_t>(s << 8 | d)] = static_cast<std::uint8_t>(blendChannel(Op, s, d));
    }
    return t;
  }();
  return table.data();
}

// Chosen at compile time for each operation. For values in 0..255, >>7 and >>8 equal division by
// 128 and 256, so the results match blendChannel.
template <BlendOp Op>
inline int blendOne(const std::uint8_t* table, int s, int d) noexcept {
  // Shifts equal the integer divisions here (the operands are never negative), and keep the
  // loop vectorisable; only colour dodge divides by a variable and reads the table.
  if constexpr (Op == BlendOp::Copy) {
    (void)table, (void)d;
    return s;
  } else if constexpr (Op == BlendOp::Lighten) {
    (void)table;
    return std::max(s, d);
  } else if constexpr (Op == BlendOp::Darken || Op == BlendOp::Minimum) {
    (void)table;
    return std::min(s, d);
  } else if constexpr (Op == BlendOp::Screen) {
    (void)table;
    return 255 - (((255 - d) * (255 - s)) >> 8);
  } else if constexpr (Op == BlendOp::HardLight) {
    (void)table;
    // Both hard light results are computed and one is picked by a mask. For s < 128, `high` can be
    // negative, but the mask discards it.
    const int high = 255 - (((255 - d) * (255 - s)) >> 7);
    const int low = (s * d) >> 7;
    // s is 0..255, so s >> 7 is 0 or 1 and `upper` is 0 or −1. Example: s = 200 gives −1, which
    // selects `high`.
    const int upper = -(s >> 7);  // all ones when s >= 128
    return (high & upper) | (low & ~upper);
  } else {
    // Only colour dodge reaches this branch; s and d are bytes, so the index stays below 65536.
    return table[s << 8 | d];
  }
}

// One row of the merge: dst[i] = dst[i] + floor(w · (op(src, dst) − dst) / 256).
// srcX maps a target column to a source column (identity when unscaled).
template <BlendOp Op, bool HasAlpha, bool Scaled>
void blendRow(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* alpha, int count,
              int weight, const int* srcX) noexcept {
  // The other operations get a null table, and blendOne never reads it for them.
  const std::uint8_t* table = Op == BlendOp::ColorDodge ? blendTable<Op>() : nullptr;
  if constexpr (HasAlpha && !Scaled) {
    // The weights are spread to one per byte first, a chunk of pixels at a time, so that the blend
    // runs over plain byte rows and vectorises (an area's layer takes this path over the whole photo).
    constexpr int kChunk = 512;
    // Holds each pixel's weight repeated for its three channels (1536 bytes on the stack per
    // call).
    std::uint8_t w3[3 * kChunk];
    for (int x0 = 0; x0 < count; x0 += kChunk) {
      const int n = std::min(kChunk, count - x0);
      for (int i = 0; i < n; ++i) {
        // The pixel's weight is the smaller of the layer weight and its alpha; weight 200 with
        // alpha 90 gives 90.
        const auto w = static_cast<std::uint8_t>(std::min<int>(weight, alpha[x0 + i]));
        w3[3 * i] = w3[3 * i + 1] = w3[3 * i + 2] = w;
      }
      std::uint8_t* d = dst + 3 * x0;
      const std::uint8_t* s = src + 3 * x0;
      for (int j = 0; j < 3 * n; ++j) {
        const int below = d[j];
        // The >> 8 is an arithmetic shift, so a negative product is floored. Example with below =
        // 200, op result = 100, w = 128: 128·(−100) >> 8 = −50, giving 150. Since w ≤ 255, the
        // result lies between `below` and the op result, so it fits a byte. With w = 255, op
        // result 255 and below 0, the added part is 254, which is the one-level loss that
        // isOpaqueBase avoids.
        d[j] = static_cast<std::uint8_t>(below + ((w3[j] * (blendOne<Op>(table, s[j], below) - below)) >> 8));
      }
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    // When scaled, the alpha is read at the mapped source column as well, so colour and alpha stay
    // paired.
    const int sx = Scaled ? srcX[i] : i;
    int w = weight;
    if constexpr (HasAlpha) w = std::min<int>(weight, alpha[sx]);
    const std::uint8_t* s = src + 3 * sx;
    std::uint8_t* d = dst + 3 * i;
    for (int c = 0; c < 3; ++c) {
      const int below = d[c];
      d[c] = static_cast<std::uint8_t>(below + ((w * (blendOne<Op>(table, s[c], below) - below)) >> 8));
    }
  }
}

using RowFn = void (*)(std::uint8_t*, const std::uint8_t*, const std::uint8_t*, int, int, const int*);

template <BlendOp Op>
RowFn pickRow(bool alpha, bool scaled) {
  if (alpha) return scaled ? &blendRow<Op, true, true> : &blendRow<Op, true, false>;
  return scaled ? &blendRow<Op, false, true> : &blendRow<Op, false, false>;
}

// Turns the runtime operation into one of four instantiations per operation: with or without
// alpha, scaled or not.
RowFn pickRow(BlendOp op, bool alpha, bool scaled) {
  switch (op) {
    case BlendOp::Copy: return pickRow<BlendOp::Copy>(alpha, scaled);
    case BlendOp::Lighten: return pickRow<BlendOp::Lighten>(alpha, scaled);
    case BlendOp::Darken: return pickRow<BlendOp::Darken>(alpha, scaled);
    case BlendOp::HardLight: return pickRow<BlendOp::HardLight>(alpha, scaled);
    case BlendOp::Screen: return pickRow<BlendOp::Screen>(alpha, scaled);
    case BlendOp::ColorDodge: return pickRow<BlendOp::ColorDodge>(alpha, scaled);
    case BlendOp::Minimum: return pickRow<BlendOp::Minimum>(alpha, scaled);
  }
  // Reached only for a value outside the enumerators; it falls back to copying.
  return pickRow<BlendOp::Copy>(alpha, scaled);
}

// Layer 0 is the base of the merge: an opaque, plain photo is copied as it is rather than blended
// onto the background (a weight of 255 would otherwise take one level off every channel).
bool isOpaqueBase(const MergeLayer& l) {
  return l.op == BlendOp::Copy && l.transparency >= 255 && !l.bitmap->hasAlpha();
}

// Draws `layers` onto target, whose top-left is document point (originX, originY), within the
// merged extent extentW × extentH.
void drawLayers(std::span<const MergeLayer> layers, Bitmap& target, int originX, int originY, int extentW,
                int extentH, bool baseInPlace) {
  // The drawn area is the target clipped to the merged extent, in target coordinates; originX =
  // −10 gives clipX0 = 10.
  const int clipX0 = std::max(0, -originX), clipY0 = std::max(0, -originY);
  const int clipX1 = std::min(target.width(), extentW - originX);
  const int clipY1 = std::min(target.height(), extentH - originY);
  const MergeLayer& base = layers.front();
  // Layer 0's rectangle within that area. It is used to copy layer 0 and to clip cropped layers.
  const int baseX0 = std::max(clipX0, base.x - originX), baseY0 = std::max(clipY0, base.y - originY);
  const int baseX1 = std::min(clipX1, base.right() - originX);
  const int baseY1 = std::min(clipY1, base.bottom() - originY);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const MergeLayer& l = layers[i];
    if (!l.visible || l.bitmap->empty()) continue;
    // With baseInPlace the target already is layer 0's bitmap, so only the layers above it are
    // drawn.
    if (i == 0 && baseInPlace) continue;
    if (i > 0 && l.transparency <= 0) continue;  // weight 0 keeps what lies below
    // A layer 0 that is not an opaque base (it has alpha, a weight below 255 or another operation)
    // is blended onto the background fill like the others.
    if (i == 0 && isOpaqueBase(l)) {
      const Bitmap& src = *l.bitmap;
      for (int y = baseY0; y < baseY1; ++y) {
        // Maps a target row to a source row, using 64-bit arithmetic for the product. Example:
        // offset 51, source height 100, display height 200 gives sy = 25.
        const int sy = static_cast<int>(static_cast<long long>(y + originY - l.y) * src.height() / l.displayHeight);
        std::uint8_t* out = target.row(y);
        if (!l.scaled()) {
          // The std::max keeps the byte count from going negative when layer 0 lies outside the
          // clip horizontally.
          std::memcpy(out + 3 * baseX0, src.row(sy) + 3 * (baseX0 + originX - l.x),
                      static_cast<std::size_t>(std::max(0, baseX1 - baseX0)) * 3);
          continue;
        }
        for (int x = baseX0; x < baseX1; ++x) {
          const int sx = static_cast<int>(static_cast<long long>(x + originX - l.x) * src.width() / l.displayWidth);
          std::memcpy(out + 3 * x, src.row(sy) + 3 * sx, 3);
        }
      }
      continue;
    }
    // Cropped layers above layer 0 are drawn only inside layer 0's rectangle; layer 0 itself uses
    // the full area.
    const bool clip = l.cropped && i > 0;
    blendLayerOnto(target, l, originX, originY, clip ? baseX0 : clipX0, clip ? baseY0 : clipY0,
                   clip ? baseX1 : clipX1, clip ? baseY1 : clipY1);
  }
}

}  // namespace

// Builds a MergeLayer view that points at the Layer's bitmap; the layer must outlive the call.
void blendLayerOnto(Bitmap& target, const Layer& layer, int originX, int originY, int clipX0,
                    int clipY0, int clipX1, int clipY1) {
  blendLayerOnto(target, MergeLayer::of(layer), originX, originY, clipX0, clipY0, clipX1, clipY1);
}

void blendLayerOnto(Bitmap& target, const MergeLayer& layer, int originX, int originY, int clipX0,
                    int clipY0, int clipX1, int clipY1) {
  const Bitmap& src = *layer.bitmap;
  // Returns early on an empty source or a zero or negative display size, which also keeps the
  // scaling divisions below from dividing by zero.
  if (src.empty() || layer.displayWidth <= 0 || layer.displayHeight <= 0) return;
  const int lx = layer.x - originX, ly = layer.y - originY;
  // The drawn rectangle is the intersection of the target, the clip and the layer's displayed
  // rectangle.
  const int x0 = std::max({0, clipX0, lx});
  const int y0 = std::max({0, clipY0, ly});
  const int x1 = std::min({target.width(), clipX1, lx + layer.displayWidth});
  const int y1 = std::min({target.height(), clipY1, ly + layer.displayHeight});
  if (x0 >= x1 || y0 >= y1) return;
  const int weight = std::clamp(layer.transparency, 0, 255);
  const bool scaled = layer.scaled();
  const bool alpha = src.hasAlpha();
  std::vector<int> srcX;
  // Source columns are computed once per call; all row bands only read them. Example: offset 150,
  // source width 100, display width 300 gives column 50.
  if (scaled) {
    srcX.resize(static_cast<std::size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x) {
      srcX[static_cast<std::size_t>(x - x0)] = static_cast<int>(
          static_cast<long long>(x - lx) * src.width() / layer.displayWidth);
    }
  }
  const RowFn rowFn = pickRow(layer.op, alpha, scaled);
  // Each band writes only its own target rows, so bands share nothing writable.
  parallelRows(y1 - y0, [&](int b0, int b1) {
    for (int y = y0 + b0; y < y0 + b1; ++y) {
      int sy = y - ly;
      if (scaled) sy = static_cast<int>(static_cast<long long>(sy) * src.height() / layer.displayHeight);
      // Unscaled rows start at the source column under x0. Scaled rows start at column 0, because
      // srcX already holds absolute source columns.
      const int firstSrcX = scaled ? 0 : x0 - lx;
      const std::uint8_t* srcRow = src.row(sy) + (scaled ? 0 : 3 * firstSrcX);
      const std::uint8_t* alphaRow = alpha ? src.alphaRow(sy) + (scaled ? 0 : firstSrcX) : nullptr;
      rowFn(target.row(y) + 3 * x0, srcRow, alphaRow, x1 - x0, weight, srcX.data());
    }
  });
}

void mergeRow(BlendOp op, std::uint8_t* below, const std::uint8_t* above, const std::uint8_t* alpha, int pixels,
              int weight) {
  // Always uses the unscaled kernel; a null alpha means the single weight applies to every pixel.
  pickRow(op, alpha != nullptr, false)(below, above, alpha, pixels, std::clamp(weight, 0, 255), nullptr);
}

// The document always has a layer 0; it starts empty, and its frame is not shown.
LayeredImage::LayeredImage() {
  layers_.emplace_back();
  layers_.front().frameShown = false;
}

void LayeredImage::setCurrentLayer(int i) {
  // Any index outside 0..layerCount − 1 throws and leaves the current layer unchanged.
  if (i < 0 || i >= layerCount()) throw std::out_of_range("no such layer");
  current_ = i;
}

Layer& LayeredImage::addLayer(Bitmap bitmap, int x, int y) {
  Layer l;
  l.bitmap = std::move(bitmap);
  l.x = x;
  l.y = y;
  // Sets the display size to the bitmap's size, so the new layer starts unscaled.
  l.fitDisplayToBitmap();
  layers_.push_back(std::move(l));
  current_ = layerCount() - 1;
  return layers_.back();
}

void LayeredImage::removeLayer(int i) {
  // Index 0 and indices past the end both throw.
  if (i <= 0 || i >= layerCount()) throw std::out_of_range("layer 0 cannot be removed");
  layers_.erase(layers_.begin() + i);
  // The current index follows the layers that shift down. With layers 0..3 and current 2, removing
  // 1 or 2 leaves current at 1.
  if (current_ >= i) current_ = std::max(0, current_ - 1);
}

void LayeredImage::removeAllButPhoto() {
  layers_.resize(1);
  current_ = 0;
}

// `to` is an index in the final order: after the erase, inserting at `to` places the layer there.
// Only a current layer that is itself moved is followed.
void LayeredImage::moveLayer(int from, int to) {
  if (from <= 0 || to <= 0 || from >= layerCount() || to >= layerCount()) {
    throw std::out_of_range("only pending layers move");
  }
  Layer l = std::move(layers_[static_cast<std::size_t>(from)]);
  layers_.erase(layers_.begin() + from);
  layers_.insert(layers_.begin() + to, std::move(l));
  if (current_ == from) current_ = to;
}

// Only the picture, position and display size change; weight, operation and flags are kept.
void LayeredImage::setPhoto(Bitmap bitmap) {
  Layer& p = layers_.front();
  p.bitmap = std::move(bitmap);
  p.x = p.y = 0;
  p.fitDisplayToBitmap();
}

void LayeredImage::clearCurrentToBackground() { fill(current().bitmap, background_); }

// Layer 0 always counts, even when hidden or empty, so the span must not be empty. Edges left of
// or above 0 count as 0.
std::pair<int, int> mergedExtent(std::span<const MergeLayer> layers) {
  int w = std::max(0, layers.front().right()), h = std::max(0, layers.front().bottom());
  for (std::size_t i = 1; i < layers.size(); ++i) {
    const MergeLayer& l = layers[i];
    if (!l.visible || l.cropped || l.bitmap->empty()) continue;
    w = std::max(w, l.right());
    h = std::max(h, l.bottom());
  }
  return {w, h};
}

// Filling first gives uncovered pixels the background colour; drawLayers then writes only within
// the merged extent.
void composeRect(std::span<const MergeLayer> layers, Bgr background, int x0, int y0, Bitmap& target) {
  fill(target, background);
  if (layers.empty()) return;
  const auto [w, h] = mergedExtent(layers);
  drawLayers(layers, target, x0, y0, w, h, false);
}

std::vector<MergeLayer> LayeredImage::mergeLayers() const {
  std::vector<MergeLayer> out;
  out.reserve(layers_.size());
  for (const Layer& l : layers_) out.push_back(MergeLayer::of(l));
  return out;
}

// A zero extent yields an empty bitmap instead of a zero-sized allocation.
Bitmap LayeredImage::flattened() const {
  const std::vector<MergeLayer> layers = mergeLayers();
  const auto [w, h] = mergedExtent(layers);
  if (w <= 0 || h <= 0) return Bitmap();
  Bitmap out(w, h, background_);
  drawLayers(layers, out, 0, 0, w, h, false);
  return out;
}

void LayeredImage::mergeAll() {
  Layer& base = layers_.front();
  const std::vector<MergeLayer> layers = mergeLayers();
  const auto [w, h] = mergedExtent(layers);
  // When layer 0 is an unscaled opaque base at the origin and already spans the whole extent, the
  // other layers are drawn straight onto its bitmap, with no new allocation.
  const bool inPlace = base.x == 0 && base.y == 0 && !base.scaled() && base.visible &&
                       isOpaqueBase(layers.front()) && w == base.bitmap.width() && h == base.bitmap.height();
  if (inPlace) {
    drawLayers(layers, base.bitmap, 0, 0, w, h, true);
  } else if (w > 0 && h > 0) {
    Bitmap out(w, h, background_);
    drawLayers(layers, out, 0, 0, w, h, false);
    base.bitmap = std::move(out);
  }
  // If the extent is empty, the old bitmap stays as it is; in every case alpha is dropped and
  // pending layers are discarded.
  base.bitmap.dropAlpha();
  base.x = base.y = 0;
  base.fitDisplayToBitmap();
  layers_.resize(1);
  current_ = 0;
}

void CopyMaskToAlpha(Bitmap& target, const Bitmap& mask) {
  // The size check comes before the empty test, so an undersized mask throws even for an empty
  // target.
  if (mask.width() < target.width() || mask.height() < target.height()) {
    throw ImagingError(ImagingErrorKind::InvalidArgument,
                       "маска меньше изображения, к которому она применяется");
  }
  if (target.empty()) return;
  if (!target.hasAlpha()) target.addAlpha();
  for (int y = 0; y < target.height(); ++y) {
    const std::uint8_t* m = mask.row(y);
    std::uint8_t* a = target.alphaRow(y);
    // Byte 2 of each three-byte pixel is the mask's red channel.
    for (int x = 0; x < target.width(); ++x) a[x] = m[3 * x + 2];
  }
}

void flattenAlphaOntoWhite(Bitmap& bitmap) {
  if (!bitmap.hasAlpha()) return;
  parallelRows(bitmap.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = bitmap.row(y);
      const std::uint8_t* a = bitmap.alphaRow(y);
      for (int x = 0; x < bitmap.width(); ++x) {
        for (int c = 0; c < 3; ++c) {
          // Rounding up keeps opaque pixels exact. With α = 255 and c = 100: t = 39525, ceil gives
          // 155, result 100. With c = 0 and α = 128: 255 − 128 = 127. With α = 0 the pixel becomes
          // white.
          const int t = (255 - p[3 * x + c]) * a[x];
          p[3 * x + c] = static_cast<std::uint8_t>(255 - (t + 255) / 256);  // ceil(t / 256)
        }
      }
    }
  });
  bitmap.dropAlpha();
}

void fill(Bitmap& bitmap, Bgr c) {
  if (bitmap.empty()) return;
  // One row is built in the fill colour, then copied into every row.
  Bitmap filled(bitmap.width(), 1, c);
  for (int y = 0; y < bitmap.height(); ++y) {
    std::memcpy(bitmap.row(y), filled.row(0), static_cast<std::size_t>(bitmap.width()) * 3);
  }
}

// Growing keeps the picture at the top-left; shrinking crops to the overlap, which is all that is
// copied.
void resizeCanvas(Bitmap& bitmap, int width, int height, Bgr c) {
  Bitmap out(width, height, c);
  const int w = std::min(width, bitmap.width()), h = std::min(height, bitmap.height());
  for (int y = 0; y < h; ++y) {
    std::memcpy(out.row(y), bitmap.row(y), static_cast<std::size_t>(w) * 3);
  }
  if (bitmap.hasAlpha()) {
    out.addAlpha(255);
    for (int y = 0; y < h; ++y) std::memcpy(out.alphaRow(y), bitmap.alphaRow(y), static_cast<std::size_t>(w));
  }
  bitmap = std::move(out);
}

}  // namespace virmeya

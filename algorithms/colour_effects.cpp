// The colour effects, the overlay pictures and the brightness and offset tints.
#include "algorithms/colour_effects.h"

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "imaging/errors.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/ops/op_support.h"
#include "imaging/parallel.h"
#include "imaging/simd/kernels.h"

namespace virmeya {

namespace {

using ops::roundDivEven;

struct StretchPosition {
  int first = 0, second = 0;  // the two source samples
  int weight = 0;             // of the second, 0..255
};
// Target pixel centre t + ½ of `target` maps to source position (t + ½) · source / target − ½.
StretchPosition stretchPosition(int t, int target, int source) {
  const long long num = (2LL * t + 1) * source * 256 - 256LL * target;
  long long fixed = num / (2LL * target);
  if (num < 0) fixed = 0;
  StretchPosition p;
  p.first = static_cast<int>(fixed >> 8);
  p.weight = static_cast<int>(fixed & 255);
  if (p.first >= source - 1) {
    p.first = source - 1;
    p.weight = 0;
  }
  p.second = std::min(p.first + 1, source - 1);
  return p;
}

// Bilinear stretch of a source picture to W × H, produced row by row. Positions are taken at pixel
// centres, in 1/256 steps; the two source rows a target row needs are kept horizontally stretched,
// so an enlargement (the usual case: a 1600-pixel overlay on a 6000-pixel photo) stretches each
// source row about once per band.
class Stretch {
 public:
  // With `rowsWanted` a source of the target's size is stretched too (every weight 0), so rows()
  // serves every size.
  Stretch(const Bitmap& source, int width, int height, bool rowsWanted = false)
      : source_(source), width_(width), height_(height) {
    identity_ = !rowsWanted && source.width() == width && source.height() == height;
    if (identity_) return;
    columns_.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) columns_[static_cast<std::size_t>(x)] = position(x, width, source.width());
    // Padded for the vector kernels with columns that read the first source pixel.
    pixelFirst_.assign(static_cast<std::size_t>(width) + simd::kPadding, 0);
    pixelWeight_.assign(pixelFirst_.size(), 0);
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      pixelFirst_[x] = columns_[x].first;
      pixelWeight_[x] = columns_[x].weight;
    }
    rows_.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows_[static_cast<std::size_t>(y)] = position(y, height, source.height());
  }

  // One band's reader: its own cache of stretched source rows and its output row. Its row kernels
  // are the vector ones of imaging/simd where they run, else the portable loops below.
  class Reader {
   public:
    explicit Reader(const Stretch& s) : s_(s), vectors_(simd::vectorKernels()) {
      if (s.identity_) return;
      bytes_ = static_cast<std::size_t>(s.width_) * 3;
      upper_.resize(bytes_ + 3 * simd::kPadding);
      lower_.resize(upper_.size());
      out_.resize(bytes_ + simd::kPadding);
      packed_.assign(static_cast<std::size_t>(s.source_.width()) + 1 + simd::kPadding, 0);
    }
    // The two horizontally stretched source rows of row y, 3 × width values a · 256 + (b − a) · w
    // each, and their weights scaled to 16 bits (the blend stays in 16-bit lanes: multiply-high);
    // no lower row where the row falls on a source row. Not for an unstretched source.
    struct Rows {
      const std::uint16_t* upper;
      const std::uint16_t* lower;
      std::uint16_t upperWeight, lowerWeight;
    };
    Rows rows(int y) {
      const Position& p = s_.rows_[static_cast<std::size_t>(y)];
      if (upperIndex_ != p.first) {
        if (lowerIndex_ == p.first) {
          std::swap(upper_, lower_);
          std::swap(upperIndex_, lowerIndex_);
        } else {
          stretchRow(p.first, upper_);
          upperIndex_ = p.first;
        }
      }
      if (p.weight == 0) return {upper_.data(), nullptr, 0, 0};
      if (lowerIndex_ != p.second) {
        stretchRow(p.second, lower_);
        lowerIndex_ = p.second;
      }
      return {upper_.data(), lower_.data(), static_cast<std::uint16_t>((256 - p.weight) << 8),
              static_cast<std::uint16_t>(p.weight << 8)};
    }

    // The stretched row y: 3 × width bytes, blue, green, red.
    const std::uint8_t* row(int y) {
      if (s_.identity_) return s_.source_.row(y);
      const Rows r = rows(y);
      if (vectors_) {
        simd::blendOverlayRows(out_.data(), r.upper, r.lower, r.upperWeight, r.lowerWeight, bytes_);
      } else if (r.lower == nullptr) {
        for (std::size_t i = 0; i < bytes_; ++i) out_[i] = static_cast<std::uint8_t>((r.upper[i] + 128) >> 8);
      } else {
        blendRows(out_.data(), r.upper, r.lower, r.upperWeight, r.lowerWeight, bytes_);
      }
      return out_.data();
    }

   private:
    static void blendRows(std::uint8_t* __restrict out, const std::uint16_t* __restrict upper,
                          const std::uint16_t* __restrict lower, std::uint16_t wu, std::uint16_t wl, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t a = static_cast<std::uint16_t>((static_cast<std::uint32_t>(upper[i]) * wu) >> 16);
        const std::uint16_t b = static_cast<std::uint16_t>((static_cast<std::uint32_t>(lower[i]) * wl) >> 16);
        out[i] = static_cast<std::uint8_t>((a + b + 128) >> 8);
      }
    }

    // The source row's pixels are packed into 32-bit words first, so the stretch gathers one word
    // per target pixel rather than one byte per channel.
    void stretchRow(int sy, std::vector<std::uint16_t>& dst) {
      (vectors_ ? simd::packPixels : packRow)(packed_.data(), s_.source_.row(sy), s_.source_.width());
      (vectors_ ? simd::stretchGather : gatherRow)(dst.data(), packed_.data(), s_.pixelFirst_.data(),
                                                   s_.pixelWeight_.data(), s_.width_);
    }

    static void packRow(std::uint32_t* __restrict packed, const std::uint8_t* __restrict src, int width) noexcept {
      for (int x = 0; x < width; ++x) {
        packed[x] = std::uint32_t{src[3 * x]} | std::uint32_t{src[3 * x + 1]} << 8 | std::uint32_t{src[3 * x + 2]} << 16;
      }
    }

    // a · (256 − w) + b · w written as 256 · a + (b − a) · w: one multiplication per channel. The
    // second sample is always the next pixel; where there is none the weight is 0 and the padding
    // word behind the row is read.
    static void gatherRow(std::uint16_t* __restrict d, const std::uint32_t* __restrict packed,
                          const std::int32_t* __restrict first, const std::int32_t* __restrict weight,
                          int width) noexcept {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t a = packed[first[x]];
        const std::uint32_t b = packed[first[x] + 1];
        const std::int32_t w = weight[x];
        for (int c = 0; c < 3; ++c) {
          const std::int32_t ac = static_cast<std::int32_t>((a >> (8 * c)) & 255);
          const std::int32_t bc = static_cast<std::int32_t>((b >> (8 * c)) & 255);
          d[3 * x + c] = static_cast<std::uint16_t>((ac << 8) + (bc - ac) * w);
        }
      }
    }

    const Stretch& s_;
    const bool vectors_;
    std::size_t bytes_ = 0;
    std::vector<std::uint16_t> upper_, lower_;
    std::vector<std::uint8_t> out_;
    std::vector<std::uint32_t> packed_;
    int upperIndex_ = -1, lowerIndex_ = -1;
  };

 private:
  using Position = StretchPosition;
  static Position position(int t, int target, int source) { return stretchPosition(t, target, source); }

  const Bitmap& source_;
  int width_, height_;
  bool identity_ = false;
  std::vector<Position> columns_, rows_;
  std::vector<std::int32_t> pixelFirst_, pixelWeight_;  // columns_ split into lanes
};

void requireOverlay(const Bitmap& overlay) {
  if (overlay.empty()) {
    throw ImagingError(ImagingErrorKind::InvalidArgument, "пустое изображение наложения");
  }
}

// round(ov · S · factorPercent / 60000) clamped, for every S = 0..765 and overlay value 0..255.
using TintTable = std::vector<std::uint8_t>;
TintTable makeTintTable(int factorPercent) {
  TintTable t(766 * 256);
  for (int s = 0; s <= 765; ++s) {
    for (int ov = 0; ov < 256; ++ov) {
      t[static_cast<std::size_t>(s * 256 + ov)] = ClampByte(roundDivEven(ov * s * factorPercent, 60000));
    }
  }
  return t;
}

const TintTable& tintTable(int factorPercent, std::unique_ptr<TintTable>& own) {
  if (factorPercent == 100) {
    static const TintTable unit = makeTintTable(100);
    return unit;
  }
  own = std::make_unique<TintTable>(makeTintTable(factorPercent));
  return *own;
}

// The unit brightness tint without the table: round-half-even(ov · S / 600) for ov ≤ 255, S ≤ 765,
// as q = ⌊(n + 300) / 600⌋ = ⌊⌊(n + 300) / 8⌋ / 75⌋ with n = ov · S, one less on an exact half with
// q odd. n needs 18 bits, so it is kept as a 16-bit low half and a high half (multiply-low and
// multiply-high); ⌊(n + 300) / 8⌋ is below 2^15, so the division by 75 is a 16-bit multiply-high
// too. Everything stays in 16-bit lanes the compiler vectorises, where the table costs three
// scattered loads per pixel.
constexpr std::uint32_t kDiv75Magic = 27963;  // ⌈2^21 / 75⌉
constexpr int kDiv75Shift = 5;                // after the multiply-high's 16

[[gnu::always_inline]] inline std::uint16_t unitTint(std::uint16_t ov, std::uint16_t sum) {
  const std::uint16_t low = static_cast<std::uint16_t>(ov * sum);
  std::uint16_t high = static_cast<std::uint16_t>((std::uint32_t{ov} * sum) >> 16);
  const std::uint16_t t = static_cast<std::uint16_t>(low + 300);
  high = static_cast<std::uint16_t>(high + (t < 300 ? 1 : 0));  // the carry out of the low half
  const std::uint16_t y = static_cast<std::uint16_t>(high << 13 | t >> 3);
  std::uint16_t q = static_cast<std::uint16_t>(static_cast<std::uint16_t>((y * kDiv75Magic) >> 16) >> kDiv75Shift);
  const std::uint16_t half = static_cast<std::uint16_t>(((t & 7) == 0 && y == static_cast<std::uint16_t>(q * 75)) ? 1 : 0);
  q = static_cast<std::uint16_t>(q - (half & q));
  return q > 255 ? 255 : q;
}

// Checked once against the rounding rule for every pair, so a wrong constant can only cost speed.
bool unitTintExact() {
  static const bool exact = [] {
    for (int sum = 0; sum <= 765; ++sum) {
      for (int ov = 0; ov <= 255; ++ov) {
        if (unitTint(static_cast<std::uint16_t>(ov), static_cast<std::uint16_t>(sum)) !=
            std::uint16_t{ClampByte(roundDivEven(ov * sum, 600))}) {
          return false;
        }
      }
    }
    return true;
  }();
  return exact;
}

// S = B + G + R of every pixel, repeated for its three channels, so the tint runs over bytes.
void channelSums(std::uint16_t* __restrict sums, const std::uint8_t* __restrict p, int width) {
  for (int x = 0; x < width; ++x) {
    const std::uint16_t s = static_cast<std::uint16_t>(p[3 * x] + p[3 * x + 1] + p[3 * x + 2]);
    sums[3 * x] = s;
    sums[3 * x + 1] = s;
    sums[3 * x + 2] = s;
  }
}

// The unit tint of a row by its overlay row.
void unitTintRow(std::uint8_t* __restrict p, const std::uint16_t* __restrict sums, const std::uint8_t* __restrict o,
                 std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(unitTint(o[i], sums[i]));
}

// c' = clamp(c + ⌊(ov · strength + 50) / 100⌋ − base) in 16-bit lanes.
void offsetRow(std::uint8_t* __restrict p, const std::uint8_t* __restrict o, std::uint16_t strength, std::int16_t base,
               int bytes) {
  for (int i = 0; i < bytes; ++i) {
    const std::uint16_t lifted = static_cast<std::uint16_t>(static_cast<std::uint16_t>(o[i] * strength + 50) / 100);
    const std::int16_t v = static_cast<std::int16_t>(static_cast<std::int16_t>(p[i]) + static_cast<std::int16_t>(lifted) - base);
    p[i] = static_cast<std::uint8_t>(std::min<std::int16_t>(std::max<std::int16_t>(v, 0), 255));
  }
}

// The offset as its size |d| and its direction, for the vector kernel: d ≥ 0 where the overlay
// value is at least `threshold` (below it for a falling offset), d ≤ 0 elsewhere. d is monotonic in
// the overlay value for any strength, so one threshold splits it; makeOffsetSteps checks that it does.
struct OffsetSteps {
  std::array<std::uint8_t, 256> size{};
  std::uint8_t threshold = 255;
  bool falling = false;  // the offset falls as the overlay value rises
};

std::optional<OffsetSteps> makeOffsetSteps(const std::array<std::int16_t, 256>& shift) {
  OffsetSteps steps;
  steps.falling = shift[255] < shift[0];
  for (int ov = 0; ov < 256; ++ov) {  // the first value on the raising side (falling: past it)
    if (steps.falling ? shift[static_cast<std::size_t>(ov)] <= 0 : shift[static_cast<std::size_t>(ov)] > 0) {
      steps.threshold = static_cast<std::uint8_t>(ov);
      break;
    }
  }
  for (int ov = 0; ov < 256; ++ov) {
    const int d = shift[static_cast<std::size_t>(ov)];
    const bool raises = (ov >= steps.threshold) != steps.falling;
    if (raises ? d < 0 : d > 0) return std::nullopt;
    steps.size[static_cast<std::size_t>(ov)] = static_cast<std::uint8_t>(std::min(std::abs(d), 255));
  }
  return steps;
}

// A factor of k per cent over a row of bytes: v becomes clamp(round-half-even(v · k / 100)). The
// vector kernels look it up in its table; the portable loop computes it in 16-bit lanes: t = v · k + 50
// stays below 2^16 for k ≤ 256, ⌊t / 100⌋ = ⌊⌊t / 4⌋ / 25⌋ is a multiply-high by ⌈2^20 / 25⌉ (exact
// below 43 690), one less on an exact half with q odd. That loop is used only when it matches the
// table for every value.
class ByteScale {
 public:
  explicit ByteScale(int kPercent) {
    for (int v = 0; v < 256; ++v) table_[static_cast<std::size_t>(v)] = ClampByte(roundDivEven(v * kPercent, 100));
    exact_ = kPercent >= 0 && kPercent <= 256;
    k_ = static_cast<std::uint16_t>(exact_ ? kPercent : 0);
    for (int v = 0; v < 256 && exact_; ++v) {
      std::uint8_t byte = static_cast<std::uint8_t>(v);
      scaleRow(&byte, 1, k_);
      exact_ = byte == table_[static_cast<std::size_t>(v)];
    }
  }

  void apply(std::uint8_t* p, std::size_t n) const {
    if (exact_ && !simd::vectorKernels()) {
      scaleRow(p, n, k_);
    } else {
      simd::lookUpBytes(p, n, table_.data());
    }
  }

 private:
  static void scaleRow(std::uint8_t* __restrict p, std::size_t n, std::uint16_t k) {
    constexpr std::uint32_t kDiv25Magic = 41944;  // ⌈2^20 / 25⌉
    for (std::size_t i = 0; i < n; ++i) {
      const auto t = static_cast<std::uint16_t>(p[i] * k + 50);
      const auto quarter = static_cast<std::uint16_t>(t >> 2);
      auto q = static_cast<std::uint16_t>(static_cast<std::uint16_t>((quarter * kDiv25Magic) >> 16) >> 4);
      const auto half = static_cast<std::uint16_t>(t == static_cast<std::uint16_t>(q * 100) ? 1 : 0);
      q = static_cast<std::uint16_t>(q - (half & q));
      p[i] = static_cast<std::uint8_t>(q > 255 ? 255 : q);
    }
  }

  std::array<std::uint8_t, 256> table_{};
  bool exact_ = false;
  std::uint16_t k_ = 0;
};

}  // namespace

void TintVariant(Bitmap& target, int variant) { AdjustTint(target, tintDegreesForVariant(variant)); }

void ColorizeVariant(Bitmap& target, int variant) {
  const ColorizeParameters p = colorizeForVariant(variant);
  Colorize(target, p.hue, p.saturation, p.lightnessFactor);
}

void SaturationVariant(Bitmap& target, int variant) { AdjustSaturation(target, saturationForVariant(variant)); }

template <class F>
void solarizeRow(std::uint8_t* __restrict p, int n, F f) {
  for (int i = 0; i < n; ++i) p[i] = f(p[i]);
}

void SolarizeEffect(Bitmap& target, int step, bool onPhoto, Progress* progress) {
  if (step <= 0) throw ImagingError(ImagingErrorKind::InvalidArgument, "шаг соляризации должен быть больше 0");
  std::array<std::uint8_t, 256> lut{};
  for (int v = 0; v < 256; ++v) {
    // The wrap above 255 is the effect itself, not an overflow.
    lut[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>((step * roundDivEven(v, step)) % 256);
  }
  // The same arithmetic in 16-bit lanes the compiler vectorises: q = ⌊(2v + s) / 2s⌋ by a
  // multiply-high, one less on an exact half with q odd. Used only when it matches the table for
  // every value of this step.
  const std::uint32_t inverse32 = (65536u + 2u * static_cast<std::uint32_t>(step) - 1) / (2u * static_cast<std::uint32_t>(step));
  const std::uint16_t inverse = static_cast<std::uint16_t>(std::min<std::uint32_t>(inverse32, 65535));
  const std::uint16_t s16 = static_cast<std::uint16_t>(step), twice = static_cast<std::uint16_t>(2 * step);
  auto fast = [twice, inverse, s16](std::uint8_t v) -> std::uint8_t {
    const std::uint16_t t = static_cast<std::uint16_t>(2 * v + s16);
    std::uint16_t q = static_cast<std::uint16_t>((static_cast<std::uint32_t>(t) * static_cast<std::uint32_t>(inverse)) >> 16);
    const std::uint16_t rest = static_cast<std::uint16_t>(t - q * twice);
    q = static_cast<std::uint16_t>(q - ((rest == 0 ? 1 : 0) & q & 1));
    return static_cast<std::uint8_t>(q * s16);
  };
  bool exact = step < 256 && inverse32 < 65536;
  for (int v = 0; v < 256 && exact; ++v) exact = fast(static_cast<std::uint8_t>(v)) == lut[static_cast<std::size_t>(v)];

  ProgressRun run(onPhoto ? progress : nullptr, target.height());
  const int bytes = 3 * target.width();
  const bool vectors = simd::vectorKernels();  // the table itself, a vector at a time
  parallelRows(target.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = target.row(y);
      if (vectors) {
        simd::lookUpBytes(p, static_cast<std::size_t>(bytes), lut.data());
      } else if (exact) {
        solarizeRow(p, bytes, fast);
      } else {
        for (int i = 0; i < bytes; ++i) p[i] = lut[p[i]];
      }
      run.advance();
    }
  });
}

Bitmap stretchBilinear(const Bitmap& source, int width, int height) {
  requireOverlay(source);
  checkPictureSize(width, height);
  Bitmap out = Bitmap::uninitialized(width, height);
  const Stretch stretch(source, width, height);
  parallelRows(height, [&](int y0, int y1) {
    Stretch::Reader reader(stretch);
    for (int y = y0; y < y1; ++y) std::memcpy(out.row(y), reader.row(y), static_cast<std::size_t>(width) * 3);
  });
  return out;
}

void brightnessTint(Bitmap& target, const Bitmap& overlay, int factorPercent, Progress* progress) {
  requireOverlay(overlay);
  if (target.empty()) return;
  ProgressRun run(progress, target.height());
  const int width = target.width();
  const bool vectors = factorPercent >= 0 && factorPercent <= simd::kMaxTintFactor && simd::vectorKernels();
  // The vector kernel blends the two stretched rows itself.
  const Stretch stretch(overlay, target.width(), target.height(), vectors);
  if (vectors || (factorPercent == 100 && unitTintExact())) {
    const std::size_t bytes = static_cast<std::size_t>(width) * 3;
    parallelRows(target.height(), [&](int y0, int y1) {
      Stretch::Reader reader(stretch);
      std::vector<std::uint16_t> sums(vectors ? 0 : bytes);
      for (int y = y0; y < y1; ++y) {
        std::uint8_t* p = target.row(y);
        if (vectors) {
          const Stretch::Reader::Rows o = reader.rows(y);
          simd::brightnessTintRow(p, o.upper, o.lower, o.upperWeight, o.lowerWeight, width, factorPercent);
        } else {
          channelSums(sums.data(), p, width);
          unitTintRow(p, sums.data(), reader.row(y), bytes);
        }
        run.advance();
      }
    });
    return;
  }
  std::unique_ptr<TintTable> own;
  const std::uint8_t* table = tintTable(factorPercent, own).data();
  parallelRows(target.height(), [&](int y0, int y1) {
    Stretch::Reader reader(stretch);
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* o = reader.row(y);
      std::uint8_t* p = target.row(y);
      for (int x = 0; x < width; ++x, p += 3, o += 3) {
        const std::uint8_t* t = table + (p[0] + p[1] + p[2]) * 256;
        p[0] = t[o[0]];
        p[1] = t[o[1]];
        p[2] = t[o[2]];
      }
      run.advance();
    }
  });
}

void offsetTint(Bitmap& target, const Bitmap& overlay, int strength, int kPercent, Progress* progress) {
  requireOverlay(overlay);
  if (target.empty()) return;
  // d for every overlay value; the channel then moves by it and is clamped.
  std::array<std::int16_t, 256> shift{};
  for (int ov = 0; ov < 256; ++ov) {
    shift[static_cast<std::size_t>(ov)] =
        static_cast<std::int16_t>(std::clamp(roundDivEven((ov - kNeutralOverlayLevel) * strength, 100), -1024, 1023));
  }
  // A factor of 100 % or more may follow the clamped shift (c + d below 0 or above 255 gives 0 or
  // 255 either way): the unit tint, then the factor over the row while it is in the cache.
  const std::optional<ByteScale> scaleAfter =
      kPercent > 100 ? std::optional<ByteScale>(ByteScale(kPercent)) : std::nullopt;
  if (scaleAfter) kPercent = 100;
  // With a brightness factor: result[c + d + 1024] = clamp(round((c + d) · k)).
  constexpr int kBias = 1024;
  std::vector<std::uint8_t> scaled;
  if (kPercent != 100) {
    scaled.resize(2 * kBias + 256);
    for (int i = 0; i < static_cast<int>(scaled.size()); ++i) {
      scaled[static_cast<std::size_t>(i)] = ClampByte(roundDivEven((i - kBias) * kPercent, 100));
    }
  }
  // The shift as ⌊(ov · strength + 50) / 100⌋ − base in 16 bits, taken only when it equals the
  // rounded shift for every overlay value (it does for the strengths in use: no halves, no overflow).
  const bool arithmetic = [&] {
    if (kPercent != 100 || strength < 0 || strength > 255) return false;
    const int base = (kNeutralOverlayLevel * strength + 50) / 100;
    for (int ov = 0; ov < 256; ++ov) {
      if ((ov * strength + 50) / 100 - base != shift[static_cast<std::size_t>(ov)]) return false;
    }
    return true;
  }();
  const std::int16_t base = static_cast<std::int16_t>((kNeutralOverlayLevel * strength + 50) / 100);
  const std::optional<OffsetSteps> steps =
      kPercent == 100 && simd::vectorKernels() ? makeOffsetSteps(shift) : std::nullopt;
  std::vector<std::uint8_t> moved;
  if (kPercent == 100 && !arithmetic && !steps) {
    moved.resize(256 * 256);
    for (int ov = 0; ov < 256; ++ov) {
      for (int c = 0; c < 256; ++c) moved[static_cast<std::size_t>(ov << 8 | c)] = ClampByte(c + shift[static_cast<std::size_t>(ov)]);
    }
  }
  ProgressRun run(progress, target.height());
  // The vector kernel blends the two stretched rows itself.
  const Stretch stretch(overlay, target.width(), target.height(), steps.has_value());
  const int bytes = 3 * target.width();
  parallelRows(target.height(), [&](int y0, int y1) {
    Stretch::Reader reader(stretch);
    std::vector<std::int16_t> d(static_cast<std::size_t>(bytes));
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = target.row(y);
      if (steps) {
        const Stretch::Reader::Rows o = reader.rows(y);
        simd::offsetTintRow(p, o.upper, o.lower, o.upperWeight, o.lowerWeight, static_cast<std::size_t>(bytes),
                            steps->size.data(), steps->threshold, steps->falling);
        if (scaleAfter) scaleAfter->apply(p, static_cast<std::size_t>(bytes));
        run.advance();
        continue;
      }
      const std::uint8_t* o = reader.row(y);
      if (arithmetic) {
        offsetRow(p, o, static_cast<std::uint16_t>(strength), base, bytes);
      } else if (scaled.empty()) {
        // One lookup per channel in the table of every (overlay, channel) pair.
        for (int x = 0; x < bytes; ++x) p[x] = moved[static_cast<std::size_t>(o[x]) << 8 | p[x]];
      } else {
        for (int x = 0; x < bytes; ++x) d[static_cast<std::size_t>(x)] = shift[o[x]];
        for (int x = 0; x < bytes; ++x) p[x] = scaled[static_cast<std::size_t>(p[x] + d[static_cast<std::size_t>(x)] + kBias)];
      }
      if (scaleAfter) scaleAfter->apply(p, static_cast<std::size_t>(bytes));
      run.advance();
    }
  });
}

struct OverlayRows::Impl {
  Impl(const Bitmap& overlay, int width, int height) : stretch(overlay, width, height) {}
  Stretch stretch;
};
struct OverlayRows::Reader::Impl {
  explicit Impl(const Stretch& s) : reader(s) {}
  Stretch::Reader reader;
};

OverlayRows::OverlayRows(const Bitmap& overlay, int width, int height) {
  requireOverlay(overlay);
  impl_ = std::make_unique<Impl>(overlay, width, height);
}
OverlayRows::~OverlayRows() = default;
OverlayRows::Reader::Reader(const OverlayRows& rows) : impl_(std::make_unique<Impl>(rows.impl_->stretch)) {}
OverlayRows::Reader::~Reader() = default;
const std::uint8_t* OverlayRows::Reader::row(int y) { return impl_->reader.row(y); }

void GradientEffect(Bitmap& target, const Bitmap& overlay, Progress* progress) {
  brightnessTint(target, overlay, 100, progress);
}

void OffsetTintEffect(Bitmap& target, const Bitmap& overlay, int strength, Progress* progress) {
  offsetTint(target, overlay, strength, 100, progress);
}

}  // namespace virmeya

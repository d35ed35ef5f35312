// The overlay tints and the bilinear stretch that feeds them, byte for byte the portable loops of
// algorithms/colour_effects.cpp.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/simd/overlay_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "imaging/simd/kernels.h"
#include "imaging/simd/pixels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace virmeya::simd::HWY_NAMESPACE {
namespace {
#if VIRMEYA_SIMD_VECTORS

// packed[x] = blue | green << 8 | red << 16 of pixel x of a row; packed padded.
void PackPixels(std::uint32_t* packed, const std::uint8_t* row, int width) {
  const hn::Repartition<std::uint32_t, D8> d32;
  const std::size_t n = hn::Lanes(D8());
  forEachBlockOf<Planes>(const_cast<std::uint8_t*>(row), width, [&](Planes& p) {
    const hn::Half<D8> dh;
    const hn::Half<decltype(dh)> dq;
    auto quarter = [&](V8 v, int q) {
      const auto half = q < 2 ? hn::LowerHalf(dh, v) : hn::UpperHalf(dh, v);
      return hn::PromoteTo(d32, q % 2 == 0 ? hn::LowerHalf(dq, half) : hn::UpperHalf(dq, half));
    };
    for (int q = 0; q < 4; ++q) {
      const auto word = hn::Or(hn::Or(quarter(p.b, q), hn::ShiftLeft<8>(quarter(p.g, q))), hn::ShiftLeft<16>(quarter(p.r, q)));
      hn::StoreU(word, d32, packed + static_cast<std::size_t>(q) * hn::Lanes(d32));
    }
    packed += n;
  }, /*writeBack=*/false);
}

// Each target pixel's two source samples a and b, packed blue | green << 8 | red << 16, as
// a · 256 + (b − a) · w per channel, written interleaved. Where a vector of target pixels takes its
// samples from a vector's width of source pixels (any enlargement, and reductions to about half)
// both come from one load and two lane permutes; elsewhere from gathers.
void StretchGather(std::uint16_t* out, const std::uint32_t* packed, const std::int32_t* first,
                   const std::int32_t* weight, int width) {
  const D32 d;
  const hn::Rebind<std::uint16_t, D32> d16;
  const std::int32_t* words = reinterpret_cast<const std::int32_t*>(packed);
  const std::size_t n = hn::Lanes(d), count = static_cast<std::size_t>(width);
  const auto byte = hn::Set(d, 255), one = hn::Set(d, 1);
  for (std::size_t x = 0; x < count; x += n) {
    const auto index = hn::LoadU(d, first + x), w = hn::LoadU(d, weight + x);
    const std::int32_t base = first[x];
    hn::Vec<D32> a, b;
    if (static_cast<std::size_t>(first[x + n - 1] - base) + 1 < n) {
      const auto window = hn::LoadU(d, words + base);
      const auto offset = hn::Sub(index, hn::Set(d, base));
      a = hn::TableLookupLanes(window, hn::IndicesFromVec(d, offset));
      b = hn::TableLookupLanes(window, hn::IndicesFromVec(d, hn::Add(offset, one)));
    } else {
      a = hn::GatherIndex(d, words, index);
      b = hn::GatherIndex(d, words, hn::Add(index, one));
    }
    auto channel = [&](auto shifted) {
      const auto ac = hn::And(shifted(a), byte), bc = hn::And(shifted(b), byte);
      return hn::DemoteTo(d16, hn::Add(hn::ShiftLeft<8>(ac), hn::Mul(hn::Sub(bc, ac), w)));
    };
    hn::StoreInterleaved3(channel([](auto v) { return v; }), channel([](auto v) { return hn::ShiftRight<8>(v); }),
                          channel([](auto v) { return hn::ShiftRight<16>(v); }), d16, out + 3 * x);
  }
}

// out = (upper · wu / 2^16 + lower · wl / 2^16 + 128) / 256, each product a multiply-high; without
// a lower row, (upper + 128) / 256.
void BlendOverlayRows(std::uint8_t* out, const std::uint16_t* upper, const std::uint16_t* lower,
                      std::uint16_t upperWeight, std::uint16_t lowerWeight, std::size_t count) {
  const hn::Repartition<std::uint16_t, D8> d16;
  const hn::Half<D8> d8;
  const std::size_t n = hn::Lanes(d16);
  const auto wu = hn::Set(d16, upperWeight), wl = hn::Set(d16, lowerWeight), half = hn::Set(d16, 128);
  for (std::size_t i = 0; i < count; i += n) {
    auto v = hn::LoadU(d16, upper + i);
    if (lower != nullptr) v = hn::Add(hn::MulHigh(v, wu), hn::MulHigh(hn::LoadU(d16, lower + i), wl));
    hn::StoreU(hn::DemoteTo(d8, hn::BitCast(hn::RebindToSigned<decltype(d16)>(), hn::ShiftRight<8>(hn::Add(v, half)))),
               d8, out + i);
  }
}

// round-half-even(ov · S / 600) for ov ≤ 255, S ≤ 765, clamped by the narrowing that follows.
// ⌊(ov · S + 300) / 8⌋ comes from one rounding multiply-high: (ov · 128) · (S · 32) = n · 2^12,
// rounded at 2^15, is ⌊(n + 4) / 8⌋, and 296 = 37 · 8; the division by 75 is a multiply-high by
// ⌈2^21 / 75⌉. An exact half is n + 300 = 600 q, seen on the low 16 bits since the two differ by
// less than 600; then q is made even. Every (ov, S) pair is checked by the tests on every target.
HWY_INLINE V16 unitTint(V16 ov, V16 sum, V16 sum32, V16 times600) {
  const hn::RebindToUnsigned<D16> du;
  const V16 y = hn::Add(hn::MulFixedPoint15(hn::ShiftLeft<7>(ov), sum32), hn::Set(D16(), 37));
  const V16 q = hn::BitCast(D16(), hn::ShiftRight<5>(hn::MulHigh(hn::BitCast(du, y), hn::Set(du, 27963))));
  const V16 one = hn::Set(D16(), 1);
  const auto oddHalf = hn::And(hn::TestBit(q, one), hn::Eq(hn::Add(hn::Mul(ov, sum), hn::Set(D16(), 300)), hn::Mul(q, times600)));
  return hn::IfThenElse(oddHalf, hn::Sub(q, one), q);
}

// `constants` holds 600, passed as data so the compiler multiplies by it instead of expanding the
// product into shifts and adds.
void BrightnessTintRow(std::uint8_t* row, const std::uint8_t* overlay, int width, const std::int16_t* constants) {
  const V16 times600 = hn::Set(D16(), constants[0]);
  const std::size_t n = hn::Lanes(D8());
  std::size_t x = 0;
  forEachWideBlock(row, width, [&](WidePlanes& p) {
    WidePlanes o;
    if (x + n <= static_cast<std::size_t>(width)) {
      o.load(overlay + 3 * x);
    } else {
      HWY_ALIGN std::uint8_t buffer[3 * HWY_MAX_BYTES] = {};
      std::memcpy(buffer, overlay + 3 * x, 3 * (static_cast<std::size_t>(width) - x));
      o.load(buffer);
    }
    x += n;
    for (int h = 0; h < 2; ++h) {
      const V16 sum = hn::Add(hn::Add(p.plane[0][h], p.plane[1][h]), p.plane[2][h]);
      const V16 sum32 = hn::ShiftLeft<5>(sum);
      for (int c = 0; c < 3; ++c) p.plane[c][h] = unitTint(o.plane[c][h], sum, sum32, times600);
    }
  });
}

// c' = c + |d| where the overlay value is on the raising side of the threshold, c − |d| elsewhere,
// with unsigned saturation; |d| from a byte table.
void OffsetTintRow(std::uint8_t* bytes, const std::uint8_t* overlay, std::size_t count, const std::uint8_t* sizes,
                   std::uint8_t threshold, bool falling) {
  const D8 d;
  const ByteTable256 size(sizes);
  const V8 limit = hn::Set(d, threshold);
  auto run = [&](std::uint8_t* p, const std::uint8_t* o) {
    const V8 ov = hn::LoadU(d, o), pixels = hn::LoadU(d, p), s = size(ov);
    const auto below = hn::Lt(ov, limit);
    const V8 up = hn::SaturatedAdd(pixels, s), down = hn::SaturatedSub(pixels, s);
    hn::StoreU(falling ? hn::IfThenElse(below, up, down) : hn::IfThenElse(below, down, up), d, p);
  };
  const std::size_t n = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + n <= count; i += n) {
    hwy::Prefetch(bytes + i + kPrefetchAhead);
    run(bytes + i, overlay + i);
  }
  if (i < count) {
    HWY_ALIGN std::uint8_t p[HWY_MAX_BYTES] = {}, o[HWY_MAX_BYTES] = {};
    std::memcpy(p, bytes + i, count - i);
    std::memcpy(o, overlay + i, count - i);
    run(p, o);
    std::memcpy(bytes + i, p, count - i);
  }
}

#else
void PackPixels(std::uint32_t*, const std::uint8_t*, int) { HWY_ABORT("no vector target"); }
void StretchGather(std::uint16_t*, const std::uint32_t*, const std::int32_t*, const std::int32_t*, int) {
  HWY_ABORT("no vector target");
}
void BlendOverlayRows(std::uint8_t*, const std::uint16_t*, const std::uint16_t*, std::uint16_t, std::uint16_t, std::size_t) {
  HWY_ABORT("no vector target");
}
void BrightnessTintRow(std::uint8_t*, const std::uint8_t*, int, const std::int16_t*) { HWY_ABORT("no vector target"); }
void OffsetTintRow(std::uint8_t*, const std::uint8_t*, std::size_t, const std::uint8_t*, std::uint8_t, bool) {
  HWY_ABORT("no vector target");
}
#endif
}  // namespace
}  // namespace virmeya::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace virmeya::simd {

HWY_EXPORT(PackPixels);
HWY_EXPORT(StretchGather);
HWY_EXPORT(BlendOverlayRows);
HWY_EXPORT(BrightnessTintRow);
HWY_EXPORT(OffsetTintRow);

namespace {
constexpr std::int16_t kTintConstants[1] = {600};
}  // namespace

void packPixels(std::uint32_t* packed, const std::uint8_t* row, int width) noexcept {
  HWY_DYNAMIC_DISPATCH(PackPixels)(packed, row, width);
}

void stretchGather(std::uint16_t* out, const std::uint32_t* packed, const std::int32_t* first, const std::int32_t* weight,
                   int width) noexcept {
  HWY_DYNAMIC_DISPATCH(StretchGather)(out, packed, first, weight, width);
}

void blendOverlayRows(std::uint8_t* out, const std::uint16_t* upper, const std::uint16_t* lower,
                      std::uint16_t upperWeight, std::uint16_t lowerWeight, std::size_t count) noexcept {
  HWY_DYNAMIC_DISPATCH(BlendOverlayRows)(out, upper, lower, upperWeight, lowerWeight, count);
}

void brightnessTintRow(std::uint8_t* row, const std::uint8_t* overlay, int width) noexcept {
  HWY_DYNAMIC_DISPATCH(BrightnessTintRow)(row, overlay, width, kTintConstants);
}

void offsetTintRow(std::uint8_t* bytes, const std::uint8_t* overlay, std::size_t count, const std::uint8_t* sizes,
                   std::uint8_t threshold, bool falling) noexcept {
  HWY_DYNAMIC_DISPATCH(OffsetTintRow)(bytes, overlay, count, sizes, threshold, falling);
}

}  // namespace virmeya::simd
#endif

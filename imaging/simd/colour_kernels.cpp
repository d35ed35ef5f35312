// Byte tables, hue rotation, colourise and saturation, byte for byte the portable loops of
// imaging/ops: the integer roundings exactly in 16-bit lanes, single precision only where the loops
// depend on its rounding, every product rounded on its own (no multiply-adds).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/simd/colour_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "imaging/simd/kernels.h"
#include "imaging/simd/pixels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace virmeya::simd::HWY_NAMESPACE {
namespace {
#if VIRMEYA_SIMD_VECTORS

void LookUpBytes(std::uint8_t* bytes, std::size_t count, const std::uint8_t* table) {
  const D8 d;
  const ByteTable256 lookUp(table);
  const std::size_t n = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + n <= count; i += n) hn::StoreU(lookUp(hn::LoadU(d, bytes + i)), d, bytes + i);
  for (; i < count; ++i) bytes[i] = table[bytes[i]];
}

HWY_INLINE V16 words(int v) { return hn::Set(D16(), static_cast<std::int16_t>(v)); }

// The weights of a grey level, in 16-bit lanes. They reach the kernels as data (kLuma, kGrey
// below) through Highway's table of targets, where the compiler cannot see their values: it would
// expand each product by a known constant into shifts and adds, several times the cost of one
// multiply.
struct Weights {
  V16 red, green, blue, hundred;
  explicit Weights(const std::int16_t* w)
      : red(words(w[0])), green(words(w[1])), blue(words(w[2])), hundred(words(w[3])) {}
};

// 30·R + 59·G + 11·B with the luma weights, at most 25500.
HWY_INLINE V16 lumaSum(V16 b, V16 g, V16 r, const Weights& w) {
  return hn::Add(hn::Add(hn::Mul(r, w.red), hn::Mul(g, w.green)), hn::Mul(b, w.blue));
}

// n div 100 and n mod 100 for 0 ≤ n < 43600: the multiply-high is an exact floor in that range.
struct DivMod100 {
  V16 q, r;
};
HWY_INLINE DivMod100 divMod100(V16 n, V16 hundred) {
  const hn::RebindToUnsigned<D16> du;
  const V16 q = hn::BitCast(D16(), hn::ShiftRight<6>(hn::MulHigh(hn::BitCast(du, n), hn::Set(du, 41944))));
  return {q, hn::Sub(n, hn::Mul(q, hundred))};
}

// x + r/100 (up) or x − r/100 rounded half to even, for whole x and the masks r > 50 and r = 50:
// away from x when r > 50, and at r = 50 only when x is odd (x ± 1 is then the even neighbour).
template <class M>
HWY_INLINE V16 roundOffHundredths(V16 x, M above, M half, bool up) {
  const M away = hn::Or(above, hn::And(half, hn::TestBit(x, words(1))));
  return hn::IfThenElse(away, up ? hn::Add(x, words(1)) : hn::Sub(x, words(1)), x);
}

// The rotation of one half's colour differences in single precision: s·db + c·dr and c·db − s·dr
// rounded to whole numbers (s and c the sine and cosine themselves: the loop's scaling by 256
// before and after is exact), then (−51u − 19v) / 100 rounded. That numerator is an exact integer,
// and its product with 0.01f rounds like the quotient: 0.01f is within 2.3e-8 of 0.01 relatively,
// less than 2^-25, so an exact half stays one and any other quotient is 0.01 away from one.
struct Rotated {
  hn::Vec<D32> u, v, green;
};
HWY_INLINE Rotated rotate(hn::Vec<DF> db, hn::Vec<DF> dr, hn::Vec<DF> s, hn::Vec<DF> c) {
  const DF df;
  const auto u = hn::Round(hn::Add(hn::Mul(s, db), hn::Mul(c, dr)));
  const auto v = hn::Round(hn::Sub(hn::Mul(c, db), hn::Mul(s, dr)));
  const auto n = hn::Add(hn::Mul(hn::Set(df, -51.0f), u), hn::Mul(hn::Set(df, -19.0f), v));
  return {roundedInts(u), roundedInts(v), roundedInts(hn::Mul(n, hn::Set(df, 0.01f)))};
}

// The hue rotation of half a block, in place. The luma and the colour differences are the loop's
// rounded quotients by 100: (89B − 30R − 59G) / 100 = B − (30R + 59G + 11B) / 100, likewise for red,
// so one division serves all three.
HWY_INLINE void tintWords(V16& b, V16& g, V16& r, hn::Vec<DF> s, hn::Vec<DF> c, const Weights& w) {
  const DivMod100 y = divMod100(lumaSum(b, g, r, w), w.hundred);
  const auto above = hn::Gt(y.r, words(50));
  const auto half = hn::Eq(y.r, words(50));
  const V16 luma = roundOffHundredths(y.q, above, half, true);
  const V16 db = roundOffHundredths(hn::Sub(b, y.q), above, half, false);
  const V16 dr = roundOffHundredths(hn::Sub(r, y.q), above, half, false);
  const Rotated low = rotate(lowerFloats(db), lowerFloats(dr), s, c);
  const Rotated high = rotate(upperFloats(db), upperFloats(dr), s, c);
  r = hn::Add(luma, narrowInts(low.u, high.u));
  b = hn::Add(luma, narrowInts(low.v, high.v));
  g = hn::Add(luma, narrowInts(low.green, high.green));
}

void TintRow(std::uint8_t* row, int width, float sine, float cosine, const std::int16_t* luma) {
  const auto s = hn::Set(DF(), sine), c = hn::Set(DF(), cosine);
  const Weights w(luma);
  forEachWideBlock(row, width, [&](WidePlanes& p) {
    for (int h = 0; h < 2; ++h) tintWords(p.plane[0][h], p.plane[1][h], p.plane[2][h], s, c, w);
  });
}

// (21·R + 71·G + 8·B) >> 8, below 100, of the pixels whose bytes sit in the low (even pixels) or
// high (odd pixels) byte of 16-bit lanes: no byte moves between lanes.
template <int Shift>
HWY_INLINE V16 greyIndex(V8 b, V8 g, V8 r, const Weights& w) {
  auto channel = [](V8 v) {
    const V16 w = hn::BitCast(D16(), v);
    return Shift == 0 ? hn::And(w, words(255)) : hn::BitCast(D16(), hn::ShiftRight<8>(hn::BitCast(hn::RebindToUnsigned<D16>(), w)));
  };
  const V16 sum = hn::Add(hn::Add(hn::Mul(channel(r), w.red), hn::Mul(channel(g), w.green)), hn::Mul(channel(b), w.blue));
  return hn::ShiftRight<8>(sum);
}

void ColorizeRow(std::uint8_t* row, int width, const std::uint8_t* blue, const std::uint8_t* green,
                 const std::uint8_t* red, const std::int16_t* grey) {
  const ByteTable128 pb(blue, 100), pg(green, 100), pr(red, 100);
  const Weights w(grey);
  forEachBlock(row, width, [&](Planes& p) {
    const V16 even = greyIndex<0>(p.b, p.g, p.r, w), odd = greyIndex<8>(p.b, p.g, p.r, w);
    const V8 index = hn::BitCast(D8(), hn::Or(even, hn::ShiftLeft<8>(odd)));
    p.b = pb(index);
    p.g = pg(index);
    p.r = pr(index);
  });
}

// N = 100·(a + 100)·x − a·(30R + 59G + 11B), an integer below 2^24 in magnitude for |a| ≤ 300, so
// exact in single precision, then N / 10000 rounded through the product with 1e-4f. That product
// rounds exactly like the quotient wherever the result is not clamped: 1e-4f is within 2.6e-8 of
// 1e-4 relatively, less than 2^-25, so an exact half stays exactly a half, and any other quotient
// is 1e-4 away from one.
// −a · (30R + 59G + 11B) is the same for the three channels; `weighted` holds it for both halves.
HWY_INLINE V16 saturatedChannel(V16 x, hn::Vec<DF> weightedLow, hn::Vec<DF> weightedHigh, hn::Vec<DF> gain) {
  const DF df;
  auto quotient = [&](hn::Vec<DF> xf, hn::Vec<DF> weighted) {
    return roundedInts(hn::Mul(hn::Add(hn::Mul(gain, xf), weighted), hn::Set(df, 1e-4f)));
  };
  return narrowInts(quotient(lowerFloats<false>(x), weightedLow), quotient(upperFloats<false>(x), weightedHigh));
}

HWY_INLINE void saturationWords(V16& b, V16& g, V16& r, hn::Vec<DF> gain, hn::Vec<DF> minusA, const Weights& w) {
  const V16 sum = lumaSum(b, g, r, w);
  const auto low = hn::Mul(minusA, lowerFloats<false>(sum)), high = hn::Mul(minusA, upperFloats<false>(sum));
  b = saturatedChannel(b, low, high, gain);
  g = saturatedChannel(g, low, high, gain);
  r = saturatedChannel(r, low, high, gain);
}

void SaturationRow(std::uint8_t* row, int width, int a, const std::int16_t* luma) {
  const Weights w(luma);
  const auto gain = hn::Set(DF(), 100.0f * static_cast<float>(a + 100));
  const auto minusA = hn::Set(DF(), -static_cast<float>(a));
  forEachWideBlock(row, width, [&](WidePlanes& p) {
    for (int h = 0; h < 2; ++h) saturationWords(p.plane[0][h], p.plane[1][h], p.plane[2][h], gain, minusA, w);
  });
}

#else
void LookUpBytes(std::uint8_t*, std::size_t, const std::uint8_t*) { HWY_ABORT("no vector target"); }
void TintRow(std::uint8_t*, int, float, float, const std::int16_t*) { HWY_ABORT("no vector target"); }
void ColorizeRow(std::uint8_t*, int, const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, const std::int16_t*) {
  HWY_ABORT("no vector target");
}
void SaturationRow(std::uint8_t*, int, int, const std::int16_t*) { HWY_ABORT("no vector target"); }
#endif
}  // namespace
}  // namespace virmeya::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace virmeya::simd {

HWY_EXPORT(LookUpBytes);
HWY_EXPORT(TintRow);
HWY_EXPORT(ColorizeRow);
HWY_EXPORT(SaturationRow);

namespace {
// Red, green and blue weights and the divisor of the luma sum and of colourise's grey index.
constexpr std::int16_t kLuma[4] = {30, 59, 11, 100};
constexpr std::int16_t kGrey[4] = {21, 71, 8, 0};
}  // namespace

void lookUpBytes(std::uint8_t* bytes, std::size_t count, const std::uint8_t* table) noexcept {
  if (vectorKernels()) {
    HWY_DYNAMIC_DISPATCH(LookUpBytes)(bytes, count, table);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) bytes[i] = table[bytes[i]];
}

void tintRow(std::uint8_t* row, int width, float sine, float cosine) noexcept {
  HWY_DYNAMIC_DISPATCH(TintRow)(row, width, sine, cosine, kLuma);
}

void colorizeRow(std::uint8_t* row, int width, const std::uint8_t* blue, const std::uint8_t* green,
                 const std::uint8_t* red) noexcept {
  HWY_DYNAMIC_DISPATCH(ColorizeRow)(row, width, blue, green, red, kGrey);
}

void saturationRow(std::uint8_t* row, int width, int amount) noexcept {
  HWY_DYNAMIC_DISPATCH(SaturationRow)(row, width, amount, kLuma);
}

}  // namespace virmeya::simd
#endif

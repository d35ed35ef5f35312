// The row kernels of kernels.h, byte for byte the portable loops beside their callers: byte tables,
// hue rotation, colourise and saturation (imaging/ops), and the overlay stretch and tints
// (algorithms/colour_effects.cpp). The integer roundings are exact in 16-bit lanes, single precision
// is used only where the loops depend on its rounding, and every product is rounded on its own (no
// multiply-adds).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/simd/kernels.cpp"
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
  const auto one = hn::Set(d, 1);
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
  // 16-bit lane j of eight widened pixels takes the weight of pixel j / 4 (the low half of its
  // 32-bit lane; the second eight pixels start at lane 8); the packed output lane k takes channel
  // k mod 3 of pixel k / 3.
  alignas(64) std::uint16_t spreadIndex[2][32], packIndex[32];
  for (int j = 0; j < 32; ++j) {
    spreadIndex[0][j] = static_cast<std::uint16_t>(2 * (j / 4));
    spreadIndex[1][j] = static_cast<std::uint16_t>(2 * (8 + j / 4));
    packIndex[j] = static_cast<std::uint16_t>(j < 24 ? 4 * (j / 3) + j % 3 : 0);
  }
  const __m512i spreadLow = _mm512_load_si512(spreadIndex[0]), spreadHigh = _mm512_load_si512(spreadIndex[1]);
  const __m512i packThree = _mm512_load_si512(packIndex);
  (void)d16;
#else
  const auto byte = hn::Set(d, 255);
#endif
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
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    // Eight pixels at a time in 16-bit lanes, their words' bytes blue, green, red, 0 widened in
    // place: no channel is taken apart, and one word permute drops the fourth lanes. The sums
    // wrap in 16 bits but their values, a · (256 − w) + b · w, lie within 0 … 65280.
    auto eight = [&](__m256i aBytes, __m256i bBytes, const __m512i& spread) {
      const __m512i wa = _mm512_cvtepu8_epi16(aBytes), wb = _mm512_cvtepu8_epi16(bBytes);
      const __m512i weights = _mm512_permutexvar_epi16(spread, w.raw);
      const __m512i v = _mm512_add_epi16(_mm512_slli_epi16(wa, 8), _mm512_mullo_epi16(_mm512_sub_epi16(wb, wa), weights));
      return _mm512_permutexvar_epi16(packThree, v);
    };
    _mm512_storeu_si512(out + 3 * x,
                        eight(_mm512_castsi512_si256(a.raw), _mm512_castsi512_si256(b.raw), spreadLow));
    _mm512_storeu_si512(out + 3 * x + 24, eight(_mm512_extracti64x4_epi64(a.raw, 1),
                                                 _mm512_extracti64x4_epi64(b.raw, 1), spreadHigh));
#else
    auto channel = [&](auto shifted) {
      const auto ac = hn::And(shifted(a), byte), bc = hn::And(shifted(b), byte);
      return hn::DemoteTo(d16, hn::Add(hn::ShiftLeft<8>(ac), hn::Mul(hn::Sub(bc, ac), w)));
    };
    hn::StoreInterleaved3(channel([](auto v) { return v; }), channel([](auto v) { return hn::ShiftRight<8>(v); }),
                          channel([](auto v) { return hn::ShiftRight<16>(v); }), d16, out + 3 * x);
#endif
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

// round-half-even(ov · S · k / 60000) for ov ≤ 255, S ≤ 765 and a factor 0 ≤ k ≤ 200 per cent, all
// in 16-bit lanes. With P = ov · S = 600 · base + c (c < 600) and Z = c · k + 30000 = 600 · z1 + z0
// (z0 < 600), P · k + 30000 = 600 · W + z0 with W = base · k + z1 below 2^16; the result is then
// q = ⌊W / 100⌋, one less when q is odd on an exact half (W a multiple of 100 and z0 = 0). The two
// divisions by 600 are shifts by 3 and multiply-highs by ⌈2^21 / 75⌉ as in unitTint, the one by 100
// a shift by 2 and a multiply-high by ⌈2^20 / 25⌉. `c` holds 600, 75 and 100 as data (see
// BrightnessTintRow).
struct ScaledTintConstants {
  hn::Vec<hn::RebindToUnsigned<D16>> k, times600, times75, times100;
};
HWY_INLINE V16 scaledTint(V16 ov, V16 sum, const ScaledTintConstants& c) {
  const hn::RebindToUnsigned<D16> du;
  // The 18-bit product of two halves; its eighth; that divided by 75.
  const auto eighthOver75 = [&](auto high, auto low) {
    return hn::ShiftRight<5>(hn::MulHigh(hn::Or(hn::ShiftLeft<13>(high), hn::ShiftRight<3>(low)), hn::Set(du, 27963)));
  };
  const auto o = hn::BitCast(du, ov), s = hn::BitCast(du, sum);
  const auto productLow = hn::Mul(o, s);
  const auto base = eighthOver75(hn::MulHigh(o, s), productLow);
  const auto rest = hn::Sub(productLow, hn::Mul(base, c.times600));
  const auto restLow = hn::Mul(rest, c.k);
  const auto zLow = hn::Add(restLow, hn::Set(du, 30000));
  const auto zHigh = hn::Add(hn::MulHigh(rest, c.k), hn::IfThenElseZero(hn::Lt(zLow, hn::Set(du, 30000)), hn::Set(du, 1)));
  const auto zEighth = hn::Or(hn::ShiftLeft<13>(zHigh), hn::ShiftRight<3>(zLow));
  const auto z1 = hn::ShiftRight<5>(hn::MulHigh(zEighth, hn::Set(du, 27963)));
  const auto w = hn::Add(hn::Mul(base, c.k), z1);
  const auto q = hn::ShiftRight<4>(hn::MulHigh(hn::ShiftRight<2>(w), hn::Set(du, 41944)));
  const auto exact = hn::And(hn::And(hn::Eq(hn::And(zLow, hn::Set(du, 7)), hn::Zero(du)), hn::Eq(zEighth, hn::Mul(z1, c.times75))),
                             hn::Eq(w, hn::Mul(q, c.times100)));
  const auto one = hn::Set(du, 1);
  const auto oddHalf = hn::And(exact, hn::TestBit(q, one));
  return hn::BitCast(D16(), hn::IfThenElse(oddHalf, hn::Sub(q, one), q));
}

// The overlay bytes of the vertical blend, as BlendOverlayRows writes them, of a vector's worth of
// channel values from the padded stretched rows.
HWY_INLINE V8 blendedOverlay(const std::uint16_t* upper, const std::uint16_t* lower, V16 wu, V16 wl) {
  const hn::RebindToUnsigned<D16> du;
  const std::size_t n = hn::Lanes(du);
  auto half = [&](std::size_t at) {
    auto v = hn::LoadU(du, upper + at);
    if (lower != nullptr) {
      v = hn::Add(hn::MulHigh(v, hn::BitCast(du, wu)), hn::MulHigh(hn::LoadU(du, lower + at), hn::BitCast(du, wl)));
    }
    return hn::BitCast(D16(), hn::ShiftRight<8>(hn::Add(v, hn::Set(du, 128))));
  };
  return narrowClamped(half(0), half(n));
}

#if HWY_TARGET == HWY_AVX3_DL
// 16-bit lane k of plane c takes value 3k + c of three interleaved vectors of 32 values, the
// first two through a two-register permute, the third merged under the mask.
struct WordPlaneTables {
  alignas(64) std::uint16_t index[3][32];
  std::uint32_t fromThird[3];
};
inline constexpr WordPlaneTables kWordPlanes = [] {
  WordPlaneTables t{};
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 32; ++k) {
      t.index[c][k] = static_cast<std::uint16_t>((3 * k + c) & 63);
      if (3 * k + c >= 64) t.fromThird[c] |= std::uint32_t{1} << k;
    }
  return t;
}();

// The blended overlay of a block of 64 pixels, as blendedOverlay gives it, straight into 16-bit
// planes in WidePlanes' order: the values never pass through bytes.
HWY_INLINE void blendedOverlayPlanes(WidePlanes& o, const std::uint16_t* upper, const std::uint16_t* lower, V16 wu, V16 wl) {
  const hn::RebindToUnsigned<D16> du;
  const auto uw = hn::BitCast(du, wu), lw = hn::BitCast(du, wl), half = hn::Set(du, 128);
  __m512i v[6];
  for (int j = 0; j < 6; ++j) {
    auto value = hn::LoadU(du, upper + 32 * j);
    if (lower != nullptr) value = hn::Add(hn::MulHigh(value, uw), hn::MulHigh(hn::LoadU(du, lower + 32 * j), lw));
    v[j] = hn::ShiftRight<8>(hn::Add(value, half)).raw;
  }
  for (int c = 0; c < 3; ++c) {
    const __m512i index = _mm512_load_si512(kWordPlanes.index[c]);
    for (int h = 0; h < 2; ++h) {
      o.plane[c][h] = V16{_mm512_mask_permutexvar_epi16(_mm512_permutex2var_epi16(v[3 * h], index, v[3 * h + 1]),
                                                        kWordPlanes.fromThird[c], index, v[3 * h + 2])};
    }
  }
}
#endif

// The overlay is blended from its two stretched rows on the way (no lower row: upper alone), a
// block at a time through a buffer in the cache. `constants` holds 600, passed as data so the
// compiler multiplies by it instead of expanding the product into shifts and adds.
void BrightnessTintRow(std::uint8_t* row, const std::uint16_t* upper, const std::uint16_t* lower,
                       std::uint16_t upperWeight, std::uint16_t lowerWeight, int width, int factorPercent,
                       const std::int16_t* constants) {
  const V16 times600 = hn::Set(D16(), constants[0]);
  const hn::RebindToUnsigned<D16> du;
  const ScaledTintConstants scaled{hn::Set(du, static_cast<std::uint16_t>(factorPercent)), hn::BitCast(du, times600),
                                   hn::Set(du, static_cast<std::uint16_t>(constants[1])),
                                   hn::Set(du, static_cast<std::uint16_t>(constants[2]))};
  const V16 wu = hn::Set(D16(), static_cast<std::int16_t>(upperWeight)), wl = hn::Set(D16(), static_cast<std::int16_t>(lowerWeight));
  const std::size_t n = hn::Lanes(D8());
  std::size_t x = 0;
  forEachWideBlock(row, width, [&](WidePlanes& p) {
    WidePlanes o;
#if HWY_TARGET == HWY_AVX3_DL
    blendedOverlayPlanes(o, upper + 3 * x, lower == nullptr ? nullptr : lower + 3 * x, wu, wl);
#else
    HWY_ALIGN std::uint8_t overlay[3 * HWY_MAX_BYTES];
    for (std::size_t j = 0; j < 3; ++j) {
      const std::size_t at = 3 * x + j * n;
      hn::Store(blendedOverlay(upper + at, lower == nullptr ? nullptr : lower + at, wu, wl), D8(), overlay + j * n);
    }
    o.load(overlay);
#endif
    x += n;
    for (int h = 0; h < 2; ++h) {
      const V16 sum = hn::Add(hn::Add(p.plane[0][h], p.plane[1][h]), p.plane[2][h]);
      const V16 sum32 = hn::ShiftLeft<5>(sum);
      for (int c = 0; c < 3; ++c) {
        p.plane[c][h] = factorPercent == 100 ? unitTint(o.plane[c][h], sum, sum32, times600)
                                             : scaledTint(o.plane[c][h], sum, scaled);
      }
    }
  });
}

// c' = c + |d| where the overlay value is on the raising side of the threshold, c − |d| elsewhere,
// with unsigned saturation; |d| from a byte table. The overlay is blended from its two stretched
// rows on the way (no lower row: upper alone).
void OffsetTintRow(std::uint8_t* bytes, const std::uint16_t* upper, const std::uint16_t* lower, std::uint16_t upperWeight,
                   std::uint16_t lowerWeight, std::size_t count, const std::uint8_t* sizes, std::uint8_t threshold,
                   bool falling) {
  const D8 d;
  const ByteTable256 size(sizes);
  const V8 limit = hn::Set(d, threshold);
  const V16 wu = hn::Set(D16(), static_cast<std::int16_t>(upperWeight)), wl = hn::Set(D16(), static_cast<std::int16_t>(lowerWeight));
  auto run = [&](std::uint8_t* p, std::size_t at) {
    const V8 ov = blendedOverlay(upper + at, lower == nullptr ? nullptr : lower + at, wu, wl);
    const V8 pixels = hn::LoadU(d, p), s = size(ov);
    const auto below = hn::Lt(ov, limit);
    const V8 up = hn::SaturatedAdd(pixels, s), down = hn::SaturatedSub(pixels, s);
    hn::StoreU(falling ? hn::IfThenElse(below, up, down) : hn::IfThenElse(below, down, up), d, p);
  };
  const std::size_t n = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + n <= count; i += n) {
    hwy::Prefetch(bytes + i + kPrefetchAhead);
    run(bytes + i, i);
  }
  if (i < count) {
    HWY_ALIGN std::uint8_t p[HWY_MAX_BYTES] = {};
    std::memcpy(p, bytes + i, count - i);
    run(p, i);
    std::memcpy(bytes + i, p, count - i);
  }
}

#else
void LookUpBytes(std::uint8_t*, std::size_t, const std::uint8_t*) { HWY_ABORT("no vector target"); }
void TintRow(std::uint8_t*, int, float, float, const std::int16_t*) { HWY_ABORT("no vector target"); }
void ColorizeRow(std::uint8_t*, int, const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, const std::int16_t*) {
  HWY_ABORT("no vector target");
}
void SaturationRow(std::uint8_t*, int, int, const std::int16_t*) { HWY_ABORT("no vector target"); }
void PackPixels(std::uint32_t*, const std::uint8_t*, int) { HWY_ABORT("no vector target"); }
void StretchGather(std::uint16_t*, const std::uint32_t*, const std::int32_t*, const std::int32_t*, int) {
  HWY_ABORT("no vector target");
}
void BlendOverlayRows(std::uint8_t*, const std::uint16_t*, const std::uint16_t*, std::uint16_t, std::uint16_t, std::size_t) {
  HWY_ABORT("no vector target");
}
void BrightnessTintRow(std::uint8_t*, const std::uint16_t*, const std::uint16_t*, std::uint16_t, std::uint16_t, int, int,
                       const std::int16_t*) {
  HWY_ABORT("no vector target");
}
void OffsetTintRow(std::uint8_t*, const std::uint16_t*, const std::uint16_t*, std::uint16_t, std::uint16_t, std::size_t,
                   const std::uint8_t*, std::uint8_t, bool) {
  HWY_ABORT("no vector target");
}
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
HWY_EXPORT(PackPixels);
HWY_EXPORT(StretchGather);
HWY_EXPORT(BlendOverlayRows);
HWY_EXPORT(BrightnessTintRow);
HWY_EXPORT(OffsetTintRow);


namespace {
// Red, green and blue weights and the divisor of the luma sum and of colourise's grey index.
constexpr std::int16_t kLuma[4] = {30, 59, 11, 100};
constexpr std::int16_t kGrey[4] = {21, 71, 8, 0};
// 600, 75 and 100 for the brightness tint's divisions and its checks of exact halves.
constexpr std::int16_t kTintConstants[3] = {600, 75, 100};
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

void brightnessTintRow(std::uint8_t* row, const std::uint16_t* upper, const std::uint16_t* lower,
                       std::uint16_t upperWeight, std::uint16_t lowerWeight, int width, int factorPercent) noexcept {
  HWY_DYNAMIC_DISPATCH(BrightnessTintRow)(row, upper, lower, upperWeight, lowerWeight, width, factorPercent, kTintConstants);
}

void offsetTintRow(std::uint8_t* bytes, const std::uint16_t* upper, const std::uint16_t* lower,
                   std::uint16_t upperWeight, std::uint16_t lowerWeight, std::size_t count, const std::uint8_t* sizes,
                   std::uint8_t threshold, bool falling) noexcept {
  HWY_DYNAMIC_DISPATCH(OffsetTintRow)(bytes, upper, lower, upperWeight, lowerWeight, count, sizes, threshold, falling);
}

}  // namespace virmeya::simd
#endif

// Building blocks of the row kernels, compiled once per vector target (include after
// <hwy/foreach_target.h>): blue-green-red rows as byte planes, planes widened to 16-bit lanes and
// narrowed back with clamping, and byte tables of up to 256 entries.

// Per-target include guard, as Highway's own headers do it.
#if defined(VIRMEYA_SIMD_PIXELS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VIRMEYA_SIMD_PIXELS_INL_H_
#undef VIRMEYA_SIMD_PIXELS_INL_H_
#else
#define VIRMEYA_SIMD_PIXELS_INL_H_
#endif

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/simd/permute_tables.h"

// Highway's scalar fallback (GCC before 12.3 gets no emulated vectors) lacks half vectors and
// interleaved loads; the kernels are never chosen there (vectorKernels() keeps the portable loops),
// so for it each kernel file defines stubs only.
#undef VIRMEYA_SIMD_VECTORS
#if HWY_TARGET == HWY_SCALAR
#define VIRMEYA_SIMD_VECTORS 0
#else
#define VIRMEYA_SIMD_VECTORS 1

HWY_BEFORE_NAMESPACE();
namespace virmeya::simd::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D8 = hn::ScalableTag<std::uint8_t>;
using V8 = hn::Vec<D8>;
using D16 = hn::Repartition<std::int16_t, D8>;  // half as many lanes
using V16 = hn::Vec<D16>;
using D32 = hn::Repartition<std::int32_t, D8>;
using DF = hn::Repartition<float, D8>;

// The first and the second half of a byte plane as 16-bit lanes 0 … 255.
HWY_INLINE V16 lowerWords(V8 v) {
  const hn::RebindToUnsigned<D16> du;
  return hn::BitCast(D16(), hn::PromoteTo(du, hn::LowerHalf(v)));
}
HWY_INLINE V16 upperWords(V8 v) {
  const hn::RebindToUnsigned<D16> du;
  return hn::BitCast(D16(), hn::PromoteTo(du, hn::UpperHalf(hn::Half<D8>(), v)));
}
// Two vectors of 16-bit values back to one byte plane, each clamped to 0 … 255.
HWY_INLINE V8 narrowClamped(V16 lower, V16 upper) {
  const hn::Half<D8> dh;
  return hn::Combine(D8(), hn::DemoteTo(dh, upper), hn::DemoteTo(dh, lower));
}

// One block of pixels (as many as a vector has bytes) as three byte planes. Highway's interleaved
// loads and stores serve every target; with AVX-512 byte permutes six permutes do it, a third of
// their instructions.
struct Planes {
  V8 b, g, r;

  void load(const std::uint8_t* p) {
#if HWY_TARGET == HWY_AVX3_DL
    using permute::kTables;
    const __m512i a0 = _mm512_loadu_si512(p), a1 = _mm512_loadu_si512(p + 64), a2 = _mm512_loadu_si512(p + 128);
    auto plane = [&](int c) {
      const __m512i index = _mm512_load_si512(kTables.load[c]);
      return V8{_mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(a0, index, a1), kTables.loadFromThird[c], index, a2)};
    };
    b = plane(0);
    g = plane(1);
    r = plane(2);
#else
    hn::LoadInterleaved3(D8(), p, b, g, r);
#endif
  }

  void store(std::uint8_t* p) const {
#if HWY_TARGET == HWY_AVX3_DL
    joinAndStore(p, b.raw, g.raw, r.raw, permute::kTables.store);
#else
    hn::StoreInterleaved3(b, g, r, D8(), p);
#endif
  }

#if HWY_TARGET == HWY_AVX3_DL
  static void joinAndStore(std::uint8_t* p, __m512i b, __m512i g, __m512i r, const std::uint8_t (&indices)[3][64]) {
    for (int j = 0; j < 3; ++j) {
      const __m512i index = _mm512_load_si512(indices[j]);
      const __m512i blueGreen = _mm512_permutex2var_epi8(b, index, g);
      _mm512_storeu_si512(p + 64 * j, _mm512_mask_permutexvar_epi8(blueGreen, permute::kTables.storeFromRed[j], index, r));
    }
  }
#endif
};

// One block of pixels with each plane in 16-bit lanes: plane[c][h] holds channel c (0 blue, 1 green,
// 2 red) of the first (h = 0) or second half of the block. Written back each clamped to 0 … 255.
struct WidePlanes {
  V16 plane[3][2];

  void load(const std::uint8_t* p) {
#if HWY_TARGET == HWY_AVX3_DL
    using permute::kTables;
    const __m512i in[3] = {_mm512_loadu_si512(p), _mm512_loadu_si512(p + 64), _mm512_loadu_si512(p + 128)};
    for (int c = 0; c < 3; ++c)
      for (int h = 0; h < 2; ++h)
        plane[c][h] = V16{_mm512_maskz_permutex2var_epi8(permute::kLowBytes, in[h], _mm512_load_si512(kTables.loadWide[c][h]),
                                                         in[h + 1])};
#else
    Planes bytes;
    bytes.load(p);
    const V8 planes[3] = {bytes.b, bytes.g, bytes.r};
    for (int c = 0; c < 3; ++c) {
      plane[c][0] = lowerWords(planes[c]);
      plane[c][1] = upperWords(planes[c]);
    }
#endif
  }

  void store(std::uint8_t* p) const {
#if HWY_TARGET == HWY_AVX3_DL
    // The pack works per 128-bit lane; the output permutes undo its order.
    auto pack = [&](int c) { return _mm512_packus_epi16(plane[c][0].raw, plane[c][1].raw); };
    Planes::joinAndStore(p, pack(0), pack(1), pack(2), permute::kTables.storePacked);
#else
    Planes bytes{narrowClamped(plane[0][0], plane[0][1]), narrowClamped(plane[1][0], plane[1][1]),
                 narrowClamped(plane[2][0], plane[2][1])};
    bytes.store(p);
#endif
  }
};

// How far ahead of a kernel's reading the photo is fetched: the processor's own prefetch falls
// behind the streaming overlay tints (measured: a quarter of their time).
constexpr std::size_t kPrefetchAhead = 12 * 192;

// Runs kernel(Block&) over a row of `width` pixels in place (or only reading it, without
// `writeBack`), one block at a time; the last partial block goes through a small buffer so the
// kernel always sees whole vectors.
template <class Block, class Kernel>
HWY_INLINE void forEachBlockOf(std::uint8_t* row, int width, Kernel&& kernel, bool writeBack = true) {
  const std::size_t n = hn::Lanes(D8()), count = static_cast<std::size_t>(width);
  auto run = [&](std::uint8_t* p) {
    Block block;
    block.load(p);
    kernel(block);
    if (writeBack) block.store(p);
  };
  std::size_t x = 0;
  for (; x + n <= count; x += n) {
    for (std::size_t line = 0; line < 3 * n; line += 64) hwy::Prefetch(row + 3 * x + kPrefetchAhead + line);
    run(row + 3 * x);
  }
  if (x < count) {
    HWY_ALIGN std::uint8_t buffer[3 * HWY_MAX_BYTES] = {};
    const std::size_t bytes = 3 * (count - x);
    std::memcpy(buffer, row + 3 * x, bytes);
    run(buffer);
    if (writeBack) std::memcpy(row + 3 * x, buffer, bytes);
  }
}
template <class Kernel>
HWY_INLINE void forEachBlock(std::uint8_t* row, int width, Kernel&& kernel) {
  forEachBlockOf<Planes>(row, width, kernel);
}
template <class Kernel>
HWY_INLINE void forEachWideBlock(std::uint8_t* row, int width, Kernel&& kernel) {
  forEachBlockOf<WidePlanes>(row, width, kernel);
}

// 16-bit lanes (signed, or known to be at least 0) as two vectors of single-precision lanes, exact.
// Both interleave within each 128-bit block (one instruction each, where a split into halves would
// cross blocks), so the lanes come in an order of their own; narrowInts puts them back.
template <bool Signed = true>
HWY_INLINE V16 highWords(V16 v) {
  return Signed ? hn::ShiftRight<15>(v) : hn::Zero(D16());
}
template <bool Signed = true>
HWY_INLINE hn::Vec<DF> lowerFloats(V16 v) {
  return hn::ConvertTo(DF(), hn::ZipLower(D32(), v, highWords<Signed>(v)));
}
template <bool Signed = true>
HWY_INLINE hn::Vec<DF> upperFloats(V16 v) {
  return hn::ConvertTo(DF(), hn::ZipUpper(D32(), v, highWords<Signed>(v)));
}
// Floats rounded to whole numbers, halves to even, for magnitudes below 2^22: added to 1.5 · 2^23
// the last mantissa bit is worth one, so the sum's bits hold the integer. Two plain additions where
// the conversion instruction needs an overflow fix-up.
HWY_INLINE hn::Vec<D32> roundedInts(hn::Vec<DF> f) {
  const auto magic = hn::Set(DF(), 12582912.0f);
  return hn::Sub(hn::BitCast(D32(), hn::Add(f, magic)), hn::BitCast(D32(), magic));
}
// The 32-bit results of lowerFloats and upperFloats lanes back as 16-bit lanes in their order,
// clamped to the 16-bit range.
HWY_INLINE V16 narrowInts(hn::Vec<D32> lower, hn::Vec<D32> upper) { return hn::ReorderDemote2To(D16(), lower, upper); }

// A byte table of up to 128 entries; indices 128 … 255 give unspecified bytes. With AVX-512 byte
// permutes the table sits in two registers and one two-register permute looks up a whole vector
// (Highway 1.0 has no such operation, so it is written here for that target). Elsewhere byte
// shuffles look up 16 entries at a time: piece t of the table is stored XOR-ed with piece t − 1,
// and since index i − 16t has its top bit set (a shuffle then gives 0) exactly when i < 16t, the
// XOR of the shuffles of all pieces leaves piece ⌊i / 16⌋ at entry i mod 16.
class ByteTable128 {
 public:
  // `entries` bytes (at most 128) of `table`; the rest count as 0.
  ByteTable128(const std::uint8_t* table, int entries) {
    HWY_ALIGN std::uint8_t padded[128] = {};
    std::memcpy(padded, table, static_cast<std::size_t>(entries));
#if HWY_TARGET == HWY_AVX3_DL
    low_ = hn::Load(D8(), padded);
    high_ = hn::Load(D8(), padded + 64);
#else
    pieces_ = (entries + 15) / 16;
    for (int t = 0; t < pieces_; ++t) {
      HWY_ALIGN std::uint8_t step[16];
      for (int i = 0; i < 16; ++i) step[i] = static_cast<std::uint8_t>(padded[16 * t + i] ^ (t > 0 ? padded[16 * t - 16 + i] : 0));
      steps_[t] = hn::LoadDup128(D8(), step);
    }
#endif
  }

  V8 operator()(V8 index) const {
#if HWY_TARGET == HWY_AVX3_DL
    return V8{_mm512_permutex2var_epi8(low_.raw, index.raw, high_.raw)};
#else
    const D8 d;
    V8 out = hn::TableLookupBytesOr0(steps_[0], shuffleIndex(index));
    for (int t = 1; t < pieces_; ++t) {
      index = hn::Sub(index, hn::Set(d, 16));
      out = hn::Xor(out, hn::TableLookupBytesOr0(steps_[t], shuffleIndex(index)));
    }
    return out;
#endif
  }

 private:
#if HWY_TARGET == HWY_AVX3_DL
  V8 low_, high_;
#else
  // x86 shuffles read only the low four bits of an index and its top bit; elsewhere the other bits
  // must be clear.
  static V8 shuffleIndex(V8 index) {
#if HWY_ARCH_X86
    return index;
#else
    return hn::And(index, hn::Set(D8(), 0x8F));
#endif
  }
  V8 steps_[8];
  int pieces_ = 0;
#endif
};

// A table of 256 bytes as two halves; the index's top bit picks one.
class ByteTable256 {
 public:
  explicit ByteTable256(const std::uint8_t* table) : low_(table, 128), high_(table + 128, 128) {}
  V8 operator()(V8 index) const {
    const D8 d;
    const auto upper = hn::Ne(hn::And(index, hn::Set(d, 0x80)), hn::Zero(d));
    return hn::IfThenElse(upper, high_(hn::Xor(index, hn::Set(d, 0x80))), low_(index));
  }

 private:
  ByteTable128 low_, high_;
};

}  // namespace virmeya::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // HWY_TARGET == HWY_SCALAR
#endif  // per-target include guard

// The pixel transpose under the quarter turns: blocks of 4 × 4 blue-green-red pixels, each row of
// four widened to 32-bit lanes by one byte shuffle, the 4 × 4 lanes transposed by interleaves, and
// narrowed back. 128-bit vectors serve every target: the work is bound by memory, not by lanes.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/simd/transpose_kernel.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "imaging/simd/kernels.h"
#include "imaging/simd/pixels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace virmeya::simd::HWY_NAMESPACE {
namespace {
#if VIRMEYA_SIMD_VECTORS

using B16 = hn::Full128<std::uint8_t>;
using W4 = hn::Full128<std::uint32_t>;
using Q2 = hn::Full128<std::uint64_t>;

// Four pixels (12 bytes) as four 32-bit lanes; the fourth byte of each lane is left over.
HWY_INLINE hn::Vec<W4> widened(const std::uint8_t* p, const std::uint8_t* end) {
  const B16 d;
  alignas(16) static constexpr std::uint8_t kSpread[16] = {0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10, 11, 11};
  hn::Vec<B16> bytes;
  if (p + 16 <= end) {
    bytes = hn::LoadU(d, p);
  } else {
    // The picture's last bytes: no reading past them.
    alignas(16) std::uint8_t buffer[16] = {};
    std::memcpy(buffer, p, 12);
    bytes = hn::Load(d, buffer);
  }
  return hn::BitCast(W4(), hn::TableLookupBytes(bytes, hn::Load(d, kSpread)));
}

// Four 32-bit lanes back to four pixels, written as 8 + 4 bytes.
HWY_INLINE void narrowed(hn::Vec<W4> v, std::uint8_t* p) {
  const B16 d;
  alignas(16) static constexpr std::uint8_t kPack[16] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0};
  const auto bytes = hn::TableLookupBytes(hn::BitCast(d, v), hn::Load(d, kPack));
  const hn::Full64<std::uint8_t> d8;
  hn::StoreU(hn::LowerHalf(d8, bytes), d8, p);
  const hn::Full32<std::uint8_t> d4;
  hn::StoreU(hn::LowerHalf(d4, hn::UpperHalf(d8, bytes)), d4, p + 8);
}

void TransposePixels(const std::uint8_t* source, std::ptrdiff_t sourceStride, std::uint8_t* target,
                     std::ptrdiff_t targetStride, int columns, int rows, const std::uint8_t* sourceEnd) {
  const W4 dw;
  const Q2 dq;
  for (int j = 0; j + 4 <= rows; j += 4) {
    const std::uint8_t* s = source + j * sourceStride;
    std::uint8_t* t = target + 3 * j;
    for (int i = 0; i + 4 <= columns; i += 4) {
      const auto r0 = widened(s + 3 * i, sourceEnd), r1 = widened(s + sourceStride + 3 * i, sourceEnd);
      const auto r2 = widened(s + 2 * sourceStride + 3 * i, sourceEnd), r3 = widened(s + 3 * sourceStride + 3 * i, sourceEnd);
      const auto low01 = hn::BitCast(dq, hn::InterleaveLower(dw, r0, r1));
      const auto low23 = hn::BitCast(dq, hn::InterleaveLower(dw, r2, r3));
      const auto high01 = hn::BitCast(dq, hn::InterleaveUpper(dw, r0, r1));
      const auto high23 = hn::BitCast(dq, hn::InterleaveUpper(dw, r2, r3));
      std::uint8_t* c = t + i * targetStride;
      narrowed(hn::BitCast(dw, hn::InterleaveLower(dq, low01, low23)), c);
      narrowed(hn::BitCast(dw, hn::InterleaveUpper(dq, low01, low23)), c + targetStride);
      narrowed(hn::BitCast(dw, hn::InterleaveLower(dq, high01, high23)), c + 2 * targetStride);
      narrowed(hn::BitCast(dw, hn::InterleaveUpper(dq, high01, high23)), c + 3 * targetStride);
    }
  }
}

#else
void TransposePixels(const std::uint8_t*, std::ptrdiff_t, std::uint8_t*, std::ptrdiff_t, int, int, const std::uint8_t*) {
  HWY_ABORT("no vector target");
}
#endif
}  // namespace
}  // namespace virmeya::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace virmeya::simd {

HWY_EXPORT(TransposePixels);

void transposePixels(const std::uint8_t* source, std::ptrdiff_t sourceStride, std::uint8_t* target,
                     std::ptrdiff_t targetStride, int columns, int rows, const std::uint8_t* sourceEnd) noexcept {
  HWY_DYNAMIC_DISPATCH(TransposePixels)(source, sourceStride, target, targetStride, columns, rows, sourceEnd);
}

}  // namespace virmeya::simd
#endif

// The building blocks of the vector kernels on every target this machine runs: pixels split into
// planes and joined again land back at their own pixel and channel, whole blocks and the partial
// last block alike; widened lanes narrow back in order and clamped; byte tables look up every value.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "simd/pixel_blocks_test.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "imaging/simd/pixels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace virmeya::simd::HWY_NAMESPACE {

std::int64_t RunningTarget() { return HWY_TARGET; }

#if VIRMEYA_SIMD_VECTORS

// Blue and red swapped, green plus one (wrapping) on the byte planes.
void SwapAndBump(std::uint8_t* row, int width) {
  forEachBlock(row, width, [](Planes& p) {
    const V8 blue = p.b;
    p.b = p.r;
    p.r = blue;
    p.g = hn::Add(p.g, hn::Set(D8(), 1));
  });
}

// Green becomes min(255, blue + red), blue max(0, blue − 100), through 16-bit lanes.
void WidenedArithmetic(std::uint8_t* row, int width) {
  forEachBlock(row, width, [](Planes& p) {
    const V16 hundred = hn::Set(D16(), 100);
    const V16 b0 = lowerWords(p.b), b1 = upperWords(p.b);
    p.g = narrowClamped(hn::Add(b0, lowerWords(p.r)), hn::Add(b1, upperWords(p.r)));
    p.b = narrowClamped(hn::Sub(b0, hundred), hn::Sub(b1, hundred));
  });
}

#else
void SwapAndBump(std::uint8_t*, int) { HWY_ABORT("no vector target"); }
void WidenedArithmetic(std::uint8_t*, int) { HWY_ABORT("no vector target"); }
#endif

}  // namespace virmeya::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "imaging/simd/kernels.h"

namespace virmeya::simd {

HWY_EXPORT(RunningTarget);
HWY_EXPORT(SwapAndBump);
HWY_EXPORT(WidenedArithmetic);

namespace {

// Runs the vector kernels on one target while in scope.
struct OnTarget {
  explicit OnTarget(std::int64_t target) { restrictToTarget(target); }
  ~OnTarget() { restrictToTarget(0); }
  OnTarget(const OnTarget&) = delete;
  OnTarget& operator=(const OnTarget&) = delete;
};

using Pixel = std::array<int, 3>;  // blue, green, red
struct BlockKernel {
  const char* name;
  void (*run)(std::uint8_t*, int);
  Pixel (*expected)(Pixel);
};

const BlockKernel kKernels[] = {
    {"swap and bump", [](std::uint8_t* row, int width) { HWY_DYNAMIC_DISPATCH(SwapAndBump)(row, width); },
     [](Pixel p) { return Pixel{p[2], (p[1] + 1) & 255, p[0]}; }},
    {"widened arithmetic", [](std::uint8_t* row, int width) { HWY_DYNAMIC_DISPATCH(WidenedArithmetic)(row, width); },
     [](Pixel p) { return Pixel{std::max(0, p[0] - 100), std::min(255, p[0] + p[2]), p[2]}; }},
};

TEST(PixelBlocks, RestrictingPicksThatTarget) {
  const std::vector<std::int64_t> targets = vectorTargets();
  if (targets.empty()) GTEST_SKIP() << "this processor runs no vector kernels";
  for (std::int64_t target : targets) {
    OnTarget on(target);
    EXPECT_EQ(HWY_DYNAMIC_DISPATCH(RunningTarget)(), target) << targetName(target);
  }
  EXPECT_EQ(HWY_DYNAMIC_DISPATCH(RunningTarget)(), targets.front()) << "the best target once the limit is lifted";
}

TEST(PixelBlocks, EveryPixelComesBackInPlaceOnEveryTarget) {
  for (std::int64_t target : vectorTargets()) {
    OnTarget on(target);
    for (const BlockKernel& kernel : kKernels) {
      for (int width : {1, 15, 16, 17, 21, 31, 32, 33, 63, 64, 65, 100, 128, 200}) {
        std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(width) + 5);
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 37 + 11);
        const std::vector<std::uint8_t> original = row;
        kernel.run(row.data(), width);
        for (int x = 0; x < width; ++x) {
          const std::size_t i = 3 * static_cast<std::size_t>(x);
          const Pixel want = kernel.expected({original[i], original[i + 1], original[i + 2]});
          for (std::size_t c = 0; c < 3; ++c) {
            ASSERT_EQ(row[i + c], want[c]) << kernel.name << " on " << targetName(target) << ", width " << width
                                           << ", pixel " << x << ", channel " << c;
          }
        }
        for (std::size_t i = 3 * static_cast<std::size_t>(width); i < row.size(); ++i) {
          ASSERT_EQ(row[i], original[i]) << kernel.name << " on " << targetName(target) << ": past the row";
        }
      }
    }
  }
}

// Every byte value through a scrambled table, at lengths around the vector sizes, on every target
// and through the portable loop; bytes past the run stay as they were.
TEST(PixelBlocks, ByteTableLooksUpEveryValueOnEveryTarget) {
  std::uint8_t table[256];
  for (int v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>((v * 167 + 13) ^ (v >> 3));
  std::vector<std::int64_t> runs = vectorTargets();
  runs.push_back(0);  // 0: the portable loop
  for (std::int64_t target : runs) {
    OnTarget on(target);
    forcePortableKernels(target == 0);
    const std::string name = target == 0 ? "portable" : targetName(target);
    for (std::size_t count : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 256u, 300u}) {
      std::vector<std::uint8_t> bytes(count + 8);
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 89 + 7);
      const std::vector<std::uint8_t> original = bytes;
      lookUpBytes(bytes.data(), count, table);
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(bytes[i], i < count ? table[original[i]] : original[i]) << name << ", " << count << " bytes, byte " << i;
      }
    }
  }
  forcePortableKernels(false);
}

TEST(PixelBlocks, PortableSwitchTakesEffectAndLifts) {
  const bool vectors = vectorKernels();
  EXPECT_EQ(vectors, !vectorTargets().empty());
  forcePortableKernels(true);
  EXPECT_FALSE(vectorKernels());
  forcePortableKernels(false);
  EXPECT_EQ(vectorKernels(), vectors);
}

}  // namespace
}  // namespace virmeya::simd
#endif

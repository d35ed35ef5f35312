// The vector kernels of hue rotation, colourise, saturation and HSL variation against the portable
// loops, byte for byte, on every vector target this machine runs: every colour once, for every setting the
// colour-effects variants use, and rows whose width leaves a partial block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "imaging/ops/colour_adjust.h"
#include "imaging/simd/kernels.h"

namespace virmeya {
namespace {

// 4096 × 4096 pixels, pixel n holding the colour with red, green, blue = bits 16–23, 8–15, 0–7 of n.
const Bitmap& everyColour() {
  static const Bitmap all = [] {
    Bitmap b = Bitmap::uninitialized(4096, 4096);
    for (int y = 0; y < 4096; ++y) {
      std::uint8_t* p = b.row(y);
      for (int x = 0; x < 4096; ++x, p += 3) {
        const std::uint32_t n = static_cast<std::uint32_t>(y) * 4096 + static_cast<std::uint32_t>(x);
        p[0] = static_cast<std::uint8_t>(n);
        p[1] = static_cast<std::uint8_t>(n >> 8);
        p[2] = static_cast<std::uint8_t>(n >> 16);
      }
    }
    return b;
  }();
  return all;
}

// A few rows of scattered colours, the extremes included, `width` pixels wide.
Bitmap scattered(int width) {
  Bitmap b(width, 3);
  std::uint32_t state = 12345u + static_cast<std::uint32_t>(width);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const std::uint8_t r = static_cast<std::uint8_t>(state >> 24), g = static_cast<std::uint8_t>(state >> 16),
                         bl = static_cast<std::uint8_t>(state >> 8);
      b.setPixel(x, y, x % 7 == 0 ? (y == 1 ? kWhite : kBlack) : rgb(r, g, bl));
    }
  }
  return b;
}

// The portable loops (target 0) or the vector kernels of one target while in scope.
struct KernelsOf {
  explicit KernelsOf(std::int64_t target) {
    simd::forcePortableKernels(target == 0);
    if (target != 0) simd::restrictToTarget(target);
  }
  ~KernelsOf() {
    simd::forcePortableKernels(false);
    simd::restrictToTarget(0);
  }
  KernelsOf(const KernelsOf&) = delete;
  KernelsOf& operator=(const KernelsOf&) = delete;
};

// Runs `op` on copies of `source` through the portable loops and on each of `targets`; the bytes
// must agree everywhere.
void expectSameBytes(const Bitmap& source, const std::function<void(Bitmap&)>& op, const std::string& what,
                     const std::vector<std::int64_t>& targets) {
  Bitmap portable = source.clone();
  {
    KernelsOf guard(0);
    op(portable);
  }
  for (std::int64_t target : targets) {
    Bitmap fast = source.clone();
    {
      KernelsOf guard(target);
      op(fast);
    }
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(source.width());
    for (int y = 0; y < source.height(); ++y) {
      if (std::memcmp(fast.row(y), portable.row(y), rowBytes) == 0) continue;
      int x = 0;
      while (fast.pixel(x, y) == portable.pixel(x, y)) ++x;
      const Bgr in = source.pixel(x, y), got = fast.pixel(x, y), want = portable.pixel(x, y);
      FAIL() << what << " (" << simd::targetName(target) << "): width " << source.width() << ", pixel " << x << ","
             << y << " (R, G, B) = (" << +in.r << ", " << +in.g << ", " << +in.b << ") gives (" << +got.r << ", "
             << +got.g << ", " << +got.b << "), the portable loop (" << +want.r << ", " << +want.g << ", " << +want.b
             << ")";
    }
  }
}

struct Setting {
  std::string name;
  std::function<void(Bitmap&)> op;
};

// The hue angles, colourise settings and saturation amounts of the fourteen variants, plus the
// edges of what the kernels accept.
std::vector<Setting> settings() {
  std::vector<Setting> all;
  for (int i = 0; i < 14; ++i) {
    const int degrees = 30 * i - 195;
    all.push_back({"AdjustTint " + std::to_string(degrees), [degrees](Bitmap& b) { AdjustTint(b, degrees); }});
  }
  for (double degrees : {7.5, 1000.0}) {
    all.push_back({"AdjustTint " + std::to_string(degrees), [degrees](Bitmap& b) { AdjustTint(b, degrees); }});
  }
  for (int i = 0; i < 14; ++i) {
    const int hue = 30 * i - 195, saturation = 10 * i + 20;
    all.push_back({"Colorize " + std::to_string(hue) + "," + std::to_string(saturation),
                   [=](Bitmap& b) { Colorize(b, hue, saturation, 1.5); }});
  }
  std::vector<int> amounts;
  for (int i = 0; i < 14; ++i) amounts.push_back(20 * i - 100);
  for (int amount : {-300, -101, 1, 227, 228, 300}) amounts.push_back(amount);
  for (int amount : amounts) {
    all.push_back({"AdjustSaturation " + std::to_string(amount), [amount](Bitmap& b) { AdjustSaturation(b, amount); }});
  }
  return all;
}

TEST(ColourKernels, MatchThePortableLoopsOnEveryColour) {
  const auto targets = simd::vectorTargets();
  if (targets.empty()) GTEST_SKIP() << "this processor runs no vector kernels";
  for (const Setting& s : settings()) {
    expectSameBytes(everyColour(), s.op, s.name, targets);
    if (HasFatalFailure()) return;
  }
}

// HSL variations: the Edit page's hue and lightness sliders at their ends and middles, each
// amount alone, the ends together, and values beyond the ranges (held at ±100, hue folded).
std::vector<Setting> hslSettings() {
  struct Values {
    double hue;
    int saturation, lightness;
  };
  const Values values[] = {{180, 0, 0},   {-180, 0, 0},  {60, 0, 10},  {-37.5, 0, -55}, {0, 0, 100},
                           {0, 0, -100},  {0, 100, 0},   {0, -100, 0}, {0, 1, 0},       {0, 0, -1},
                           {1e-3, 0, 0},  {359.99, 0, 0}, {180, 100, 100}, {-180, -100, -100}, {720.25, 250, -250}};
  std::vector<Setting> all;
  for (const Values& v : values) {
    all.push_back({"HSLVariation " + std::to_string(v.hue) + "," + std::to_string(v.saturation) + "," +
                       std::to_string(v.lightness),
                   [v](Bitmap& b) { HSLVariation(b, v.hue, v.saturation, v.lightness); }});
  }
  return all;
}

TEST(ColourKernels, HslMatchesThePortableLoopOnEveryColour) {
  const auto targets = simd::vectorTargets();
  if (targets.empty()) GTEST_SKIP() << "this processor runs no vector kernels";
  for (const Setting& s : hslSettings()) {
    expectSameBytes(everyColour(), s.op, s.name, targets);
    if (HasFatalFailure()) return;
  }
}

// Random settings (whole and fractional hues, every pair of amounts likely at some point) on
// random rows, partial blocks included.
TEST(ColourKernels, HslMatchesThePortableLoopOnRandomSettings) {
  const auto targets = simd::vectorTargets();
  if (targets.empty()) GTEST_SKIP() << "this processor runs no vector kernels";
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> amount(-110, 110), width(1, 2000), whole(-400, 400);
  std::uniform_real_distribution<double> fraction(-1.0, 1.0);
  for (int i = 0; i < 300; ++i) {
    const double hue = whole(random) + (i % 2 == 0 ? 0.0 : fraction(random));
    const int saturation = amount(random), lightness = amount(random);
    const Bitmap source = scattered(width(random));
    expectSameBytes(source, [&](Bitmap& b) { HSLVariation(b, hue, saturation, lightness); },
                    "HSLVariation " + std::to_string(hue) + "," + std::to_string(saturation) + "," +
                        std::to_string(lightness),
                    targets);
    if (HasFatalFailure()) return;
  }
}

TEST(ColourKernels, MatchThePortableLoopsOnPartialBlocks) {
  const auto targets = simd::vectorTargets();
  if (targets.empty()) GTEST_SKIP() << "this processor runs no vector kernels";
  for (int width : {1, 15, 17, 31, 33, 63, 65, 130}) {
    const Bitmap source = scattered(width);
    for (const Setting& s : settings()) {
      expectSameBytes(source, s.op, s.name, targets);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace virmeya

// The vector overlay tints against the portable ones, byte for byte, on every vector target this
// machine runs, on photos and overlays of awkward sizes, and the brightness tint against the
// rounding rule for every (overlay, S) pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "algorithms/colour_effects.h"
#include "imaging/simd/kernels.h"

namespace virmeya {
namespace {

// Every byte drawn from a small linear congruential generator, so a fault shows on any channel.
Bitmap noise(int width, int height, std::uint32_t seed) {
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* r = b.row(y);
    for (int i = 0; i < 3 * width; ++i) {
      seed = seed * 1664525u + 1013904223u;
      r[i] = static_cast<std::uint8_t>(seed >> 24);
    }
  }
  return b;
}

// The first differing pixel, or "" when both pictures are the same.
std::string firstDifference(const Bitmap& a, const Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return "sizes differ";
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const Bgr p = a.pixel(x, y), q = b.pixel(x, y);
      if (p != q) {
        return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p.b) + " " + std::to_string(p.g) +
               " " + std::to_string(p.r) + " against " + std::to_string(q.b) + " " + std::to_string(q.g) + " " +
               std::to_string(q.r);
      }
    }
  }
  return "";
}

struct Size {
  int width, height;
};

// Photos of widths around the 64-pixel block (1, 63, 65, 130, 1037) and heights that split into
// bands or not; overlays enlarged, of the same size, shrunk by less than half (the permute window
// still reaches) and by more (the pixel-by-pixel columns).
struct Case {
  Size photo, overlay;
};
std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Size photo : {Size{1, 5}, Size{63, 70}, Size{65, 33}, Size{130, 97}, Size{1037, 66}}) {
    const auto scaled = [&](int num, int den) {
      return Size{std::max(1, photo.width * num / den), std::max(1, photo.height * num / den)};
    };
    for (const Size overlay : {Size{7, 3}, scaled(1, 3), photo, scaled(8, 5), scaled(5, 2), Size{photo.width + 1, 1}}) {
      out.push_back({photo, overlay});
    }
  }
  return out;
}

// `tint` on copies of `photo` through the portable loops and on each vector target: the first
// difference, or "" when all agree. `onVectors` receives the result of the best target.
std::string compareTargets(const Bitmap& photo, const std::function<void(Bitmap&)>& tint, Bitmap* onVectors = nullptr) {
  Bitmap portable = photo.clone();
  simd::forcePortableKernels(true);
  tint(portable);
  simd::forcePortableKernels(false);
  const std::vector<std::int64_t> targets = simd::vectorTargets();
  for (auto t = targets.rbegin(); t != targets.rend(); ++t) {
    Bitmap fast = photo.clone();
    simd::restrictToTarget(*t);
    tint(fast);
    simd::restrictToTarget(0);
    const std::string difference = firstDifference(fast, portable);
    if (!difference.empty()) return simd::targetName(*t) + " " + difference;
    if (onVectors != nullptr) *onVectors = std::move(fast);
  }
  if (onVectors != nullptr && targets.empty()) *onVectors = std::move(portable);
  return "";
}

TEST(OverlayTintKernels, MatchThePortableLoopsAtEverySizeAndStrength) {
  std::uint32_t seed = 1;
  // Brightness (no strength), then offsets: 80 is what Apply passes; 125 has halves; 300 moves past
  // the whole byte range; −60 inverts; 0 changes nothing.
  for (const int strength : {-1000, 80, 125, 300, -60, 0}) {
    for (const Case& c : cases()) {
      const Bitmap photo = noise(c.photo.width, c.photo.height, ++seed);
      const Bitmap overlay = noise(c.overlay.width, c.overlay.height, ++seed);
      Bitmap result;
      const std::string difference = compareTargets(photo, [&](Bitmap& b) {
        if (strength == -1000) {
          brightnessTint(b, overlay);
        } else {
          offsetTint(b, overlay, strength);
        }
      }, &result);
      const std::string what = (strength == -1000 ? std::string("brightness") : "offset " + std::to_string(strength)) +
                               ", photo " + std::to_string(c.photo.width) + "×" + std::to_string(c.photo.height) +
                               ", overlay " + std::to_string(c.overlay.width) + "×" + std::to_string(c.overlay.height);
      ASSERT_EQ(difference, "") << what;
      ASSERT_EQ(result.samePixels(photo), strength == 0) << what << ": only no strength changes nothing";
    }
  }
}

// The rounded quotient n / d, halves to the even neighbour, by long division, at most 255.
int roundedQuotient(long long n, long long d) {
  long long q = n / d;
  const long long r = n % d;
  if (2 * r > d || (2 * r == d && q % 2 != 0)) ++q;
  return static_cast<int>(std::min<long long>(q, 255));
}

TEST(OverlayTintKernels, BrightnessTintOfEveryOverlayValueAndSumFollowsTheRule) {
  // Row = overlay value, column = S; the channels hold S in three different splits.
  Bitmap photo(766, 256), overlay(766, 256);
  for (int y = 0; y < 256; ++y) {
    for (int s = 0; s <= 765; ++s) {
      const int a = std::min(s, 255), b = std::min(s - a, 255), c = s - a - b;
      const auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
      photo.setPixel(s, y, y % 3 == 0 ? rgb(u8(a), u8(b), u8(c)) : y % 3 == 1 ? rgb(u8(c), u8(a), u8(b)) : rgb(u8(b), u8(c), u8(a)));
      overlay.setPixel(s, y, rgb(u8(y), u8(255 - y), u8((y + s) & 255)));
    }
  }
  // The unit tint, the colour lights' factors (k = 100 + b, never within ±5 of 100) at both ends and
  // where halves are common, and factors beyond the vector kernel's range.
  for (const int factor : {100, 0, 1, 20, 94, 106, 125, 150, 199, 200, 201, 300}) {
    Bitmap wide;
    ASSERT_EQ(compareTargets(photo, [&](Bitmap& b) { brightnessTint(b, overlay, factor); }, &wide), "") << "factor " << factor;
    for (int y = 0; y < 256; ++y) {
      for (int s = 0; s <= 765; ++s) {
        const Bgr o = overlay.pixel(s, y);
        const auto tint = [&](int ov) { return static_cast<std::uint8_t>(roundedQuotient(1LL * ov * s * factor, 60000)); };
        ASSERT_EQ(wide.pixel(s, y), (Bgr{tint(o.b), tint(o.g), tint(o.r)})) << "factor " << factor << ", overlay row " << y << ", S " << s;
      }
    }
  }
}

}  // namespace
}  // namespace virmeya

// The basic effects with the numbers they are known by: brightness preset 0 on grey 100, white
// balance 0 on 200, the mirrors' odd edges, the defocus cascade, and the noise ranges and order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "algorithms/basic_effects.h"
#include "algorithms/geometric_effects.h"
#include "algorithms/noise.h"
#include "imaging/ops/filters.h"
#include "imaging/ops/geometry.h"
#include "imaging/parallel.h"

namespace virmeya {
namespace {

Bgr grey(int v) { return Bgr{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

// Every pixel a different colour: blue = x, green = y, red = 7.
Bitmap coordinates(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.setPixel(x, y, Bgr{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7});
  }
  return b;
}

TEST(BrightnessContrast, PresetZeroTakesGrey100To169) {
  // Gain 1.7: bf = 435, (99 · 435 + 256) div 256 = 169, and contrast 0 leaves C(169) = 169.
  Bitmap b(2, 1, grey(100));
  BrightnessContrastEffect(b, 0);
  EXPECT_EQ(b.pixel(0, 0), grey(169));
  EXPECT_EQ(b.pixel(1, 0), grey(169));
}

TEST(BrightnessContrast, PresetsFollowTheirTable) {
  struct Case {
    int index, brightness, contrast, saturation;
  };
  for (const Case c : {Case{0, 70, 0, 0}, Case{3, 180, 0, 0}, Case{6, 140, -20, 0}, Case{7, 180, -40, 0},
                       Case{8, 70, 60, 120}, Case{11, 70, 100, 20}}) {
    const BrightnessContrastPreset p = brightnessContrastPreset(c.index);
    EXPECT_EQ(p.brightness, c.brightness) << c.index;
    EXPECT_EQ(p.contrast, c.contrast) << c.index;
    EXPECT_EQ(p.saturation, c.saturation) << c.index;
  }
  // Black stays black under every preset: T(0) = C(0), and C(0) = round(−170 · k + 170) ≤ 0 for k ≥ 1.
  for (int i = 4; i < kBrightnessPresetCount; ++i) {
    if (brightnessContrastPreset(i).contrast < 0) continue;
    Bitmap b(1, 1, kBlack);
    BrightnessContrastEffect(b, i);
    EXPECT_EQ(b.pixel(0, 0), kBlack) << i;
  }
  EXPECT_THROW(brightnessContrastPreset(12), std::out_of_range);
}

TEST(WhiteBalance, VariantZeroWarmsGrey200) {
  Bitmap b(1, 1, grey(200));
  WhiteBalanceEffect(b, 0);
  EXPECT_EQ(b.pixel(0, 0), rgb(255, 255, 200));
}

TEST(WhiteBalance, VariantElevenCoolsAndTruncates) {
  // Red × (1.7 − 11 / 15) = 0.9667: trunc(96.67) = 96; green × 1.0333: 103; blue × 1.44: 144.
  Bitmap b(1, 1, grey(100));
  WhiteBalanceEffect(b, 11);
  EXPECT_EQ(b.pixel(0, 0), rgb(96, 103, 144));
}

TEST(WhiteBalance, EveryVariantTruncatesEveryValueInDoublePrecision) {
  // All 256 values in each channel of a row long enough for the vector loops, and a short row.
  for (const int width : {256 + 7, 5}) {
    for (int i = 0; i < kWhiteBalanceVariantCount; ++i) {
      Bitmap b(width, 1);
      for (int x = 0; x < width; ++x) b.setPixel(x, 0, grey(x % 256));
      WhiteBalanceEffect(b, i);
      const double red = 1.7 - i / 15.0, green = 1.4 - i / 30.0, blue = 1 + i / 25.0;
      auto expected = [](int v, double f) { return static_cast<int>(std::min(255.0, std::trunc(v * f))); };
      for (int x = 0; x < width; ++x) {
        const int v = x % 256;
        ASSERT_EQ(b.pixel(x, 0), rgb(expected(v, red), expected(v, green), expected(v, blue))) << i << ": " << v;
      }
    }
  }
}

TEST(BrightnessContrast, SaturatedPresetsFollowTheirArithmetic) {
  // Preset 8 (70, 60, 120) on one pixel, step by step: sf = trunc(2.2 · 256) = 563, S(v) =
  // 563 · (v + 1) div 256; m = (30 + 100 + 200) div 3 = 110.
  Bitmap b(20, 1, rgb(200, 100, 30));
  BrightnessContrastEffect(b, 8);
  auto S = [](int v) { return 563 * (v + 1) / 256; };
  const int m = 110;
  auto saturated = [&](int x) { return std::clamp(m - S(m) + S(x), 0, 255); };
  const double k = 1.0 / std::cos(60 * M_PI / 200.0);
  auto contrast = [&](int i) { return std::clamp(static_cast<int>(std::lrint((i - 170) * k + 170)), 0, 255); };
  auto table = [&](int j) { return j == 0 ? contrast(0) : contrast(std::min(255, ((j - 1) * 435 + 256) / 256)); };
  const Bgr expected = rgb(static_cast<std::uint8_t>(table(saturated(200))), static_cast<std::uint8_t>(table(saturated(100))),
                           static_cast<std::uint8_t>(table(saturated(30))));
  for (int x = 0; x < 20; ++x) EXPECT_EQ(b.pixel(x, 0), expected) << x;
}

TEST(Mirror, IndexZeroOnRedLeftBlueRightIsRedOnBothSides) {
  Bitmap b(8, 5, rgb(0, 0, 255));
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 4; ++x) b.setPixel(x, y, rgb(255, 0, 0));
  }
  MirrorRotateEffect(b, 0);
  // H = 5: n = 2 · round(2.5) − 1 = 3 rows; rows 3 and 4 keep their blue half.
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(b.pixel(x, y), rgb(255, 0, 0)) << x << ", " << y;
  }
  EXPECT_EQ(b.pixel(7, 3), rgb(0, 0, 255));
  EXPECT_EQ(b.pixel(7, 4), rgb(0, 0, 255));
}

TEST(Mirror, HalvesAndTheRowsTheyCover) {
  // W = 7, H = 6: a = round(3.5) = 4, n = 2 · 3 − 1 = 5 (an even height keeps its last row).
  const Bitmap source = coordinates(7, 6);
  Bitmap right = source.copyPixels();
  MirrorRotateEffect(right, 0);
  EXPECT_EQ(right.pixel(4, 0).b, 2);  // column 4 from 7 − 1 − 4 = 2
  EXPECT_EQ(right.pixel(6, 4).b, 0);
  EXPECT_EQ(right.pixel(3, 2).b, 3);  // the left half is untouched
  EXPECT_EQ(right.pixel(6, 5).b, 6);  // the last row keeps its own pixels
  Bitmap left = source.copyPixels();
  MirrorRotateEffect(left, 1);
  EXPECT_EQ(left.pixel(0, 0).b, 6);
  EXPECT_EQ(left.pixel(3, 4).b, 3);
  EXPECT_EQ(left.pixel(4, 4).b, 4);
  EXPECT_EQ(left.pixel(0, 5).b, 0);
}

TEST(Mirror, TurnsAndFlipsMovePixelsExactly) {
  const Bitmap source = coordinates(5, 3);
  struct Case {
    int index, width, height, x, y, fromX, fromY;
  };
  for (const Case c : {Case{2, 5, 3, 0, 0, 4, 2}, Case{3, 5, 3, 1, 0, 1, 2}, Case{4, 5, 3, 0, 1, 4, 1},
                       Case{5, 3, 5, 1, 4, 0, 1},   // counter-clockwise: (x, y) lands at (y, W − 1 − x)
                       Case{6, 3, 5, 0, 0, 0, 2}}) {
    Bitmap b = source.copyPixels();
    MirrorRotateEffect(b, c.index);
    ASSERT_EQ(b.width(), c.width) << c.index;
    ASSERT_EQ(b.height(), c.height) << c.index;
    EXPECT_EQ(b.pixel(c.x, c.y), source.pixel(c.fromX, c.fromY)) << c.index;
  }
}

TEST(Mirror, IndexSevenSqueezesTheFlippedBottomIntoTheTopAndDropsAColumn) {
  // W = 8, H = 5: w2 = 8, h2 = round(2.5) = 2, rx = ⌊16384 · 8 / 7⌋ / 16384 = 18724 / 16384.
  const Bitmap source = coordinates(8, 5);
  Bitmap b = source.copyPixels();
  MirrorRotateEffect(b, 7);
  const int expectedColumns[7] = {0, 1, 2, 3, 4, 5, 6 * 18724 / 16384};  // 6 → 6.857 → 6: column 7 is dropped
  for (int x = 0; x < 7; ++x) {
    EXPECT_EQ(b.pixel(x, 0), source.pixel(expectedColumns[x], 4)) << x;
    EXPECT_EQ(b.pixel(x, 1), source.pixel(expectedColumns[x], 3)) << x;
  }
  EXPECT_EQ(b.pixel(7, 0), source.pixel(7, 0));  // the last column stays
  EXPECT_EQ(b.pixel(3, 2), source.pixel(3, 2));  // rows from h2 on stay
  // Odd width 303: w2 = 304, 303 columns written, the picture stays 303 wide.
  Bitmap odd = coordinates(255, 4);
  MirrorRotateEffect(odd, 7);
  EXPECT_EQ(odd.width(), 255);
}

TEST(Defocus, LevelTwoOnOneWhitePixelCascadesDownward) {
  // The white pixel at (10, 10) of a 21 × 21 black picture.
  Bitmap b(21, 21, kBlack);
  b.setPixel(10, 10, kWhite);
  BlurEffect(b, 2, BlurMode::Defocus);
  // Rows 8 read rows 6 and 10: (8, 8) and (12, 8) see the white pixel once: 255 div 4 = 63.
  EXPECT_EQ(b.pixel(8, 8), grey(63));
  EXPECT_EQ(b.pixel(12, 8), grey(63));
  // (10, 10) reads the replaced row 8 at columns 8 and 12, and row 12 (still black).
  EXPECT_EQ(b.pixel(10, 10), grey(31));
  // (6, 10) reads (8, 8): 63 div 4 = 15; then (8, 12) reads (6, 10) and (10, 10): (15 + 31) div 4.
  EXPECT_EQ(b.pixel(6, 10), grey(15));
  EXPECT_EQ(b.pixel(8, 12), grey(11));
  EXPECT_EQ(b.pixel(10, 12), kBlack);  // its sources (8, 10) and (12, 10) stayed black
}

TEST(Defocus, EdgesUseTheirOwnRowOrColumnAboveAndLeftAndMirrorBelowAndRight) {
  // A 6 × 5 picture, level 2. Pixel (0, 0): rows 0 (itself) and 2, columns 0 (itself) and 2.
  Bitmap b(6, 5, kBlack);
  b.setPixel(2, 2, grey(200));
  BlurEffect(b, 2, BlurMode::Defocus);
  EXPECT_EQ(b.pixel(0, 0), grey(50));
  // Pixel (5, 4): rows 2 and H − 4 = 1, columns 3 and W − 5 = 1.
  Bitmap c(6, 5, kBlack);
  c.setPixel(1, 1, grey(200));
  BlurEffect(c, 2, BlurMode::Defocus);
  EXPECT_EQ(c.pixel(5, 4).b, (c.pixel(3, 2).b + c.pixel(3, 1).b + c.pixel(1, 2).b + c.pixel(1, 1).b) / 4);
  EXPECT_GT(c.pixel(5, 4).b, 0);
}

TEST(Defocus, LevelZeroAndTinyPicturesAreSafe) {
  const Bitmap source = coordinates(9, 7);
  Bitmap b = source.copyPixels();
  BlurEffect(b, 0, BlurMode::Defocus);
  EXPECT_TRUE(b.samePixels(source));
  Bitmap tiny = coordinates(1, 1);
  BlurEffect(tiny, 25, BlurMode::Defocus);
  EXPECT_EQ(tiny.pixel(0, 0), source.pixel(0, 0));
}

TEST(GaussianBlur, SpreadsByTheWidthAndKeepsFlatAreasFlat) {
  Bitmap flat(30, 20, grey(90));
  BlurEffect(flat, 10, BlurMode::Gaussian);
  EXPECT_EQ(flat.pixel(15, 10), grey(90));
  Bitmap spot(31, 31, kBlack);
  spot.setPixel(15, 15, kWhite);
  BlurEffect(spot, 25, BlurMode::Gaussian);  // radius 31 · 25 / 300 ≈ 2.6
  EXPECT_LT(spot.pixel(15, 15).b, 255);
  EXPECT_GT(spot.pixel(17, 15).b, 0);
}

TEST(ClampByte, HoldsValuesToAChannel) {
  EXPECT_EQ(ClampByte(300), 255);
  EXPECT_EQ(ClampByte(-5), 0);
  EXPECT_EQ(ClampByte(128), 128);
}

// The offsets noise added to a grey 100 picture, per channel.
std::set<int> offsets(const Bitmap& b, int channel) {
  std::set<int> seen;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) seen.insert(b.row(y)[3 * x + channel] - 100);
  }
  return seen;
}

TEST(Noise, LevelTwoRanges) {
  struct Case {
    NoiseKind kind;
    std::set<int> expected;
  };
  for (const Case& c : {Case{NoiseKind::White, {1, 2}}, Case{NoiseKind::Black, {-1, 0}}, Case{NoiseKind::Colour, {-1, 0}}}) {
    Bitmap b(40, 30, grey(100));
    Random random(7);
    NoiseEffect(b, 2, c.kind, random);
    for (int channel = 0; channel < 3; ++channel) EXPECT_EQ(offsets(b, channel), c.expected) << int(c.kind);
  }
}

TEST(Noise, MonoNoiseIsGreyAndDrawsOncePerPixelInRowOrder) {
  Bitmap b(5, 3, grey(100));
  Random random(12345);
  AddMonoNoise(b, 45, false, random);
  Random check(12345);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const int n = static_cast<int>(check(45)) - 22;
      EXPECT_EQ(b.pixel(x, y), grey(100 + n)) << x << ", " << y;
    }
  }
  EXPECT_EQ(random.state(), check.state());  // the caller's generator ends after the last pixel
}

TEST(Noise, ColourNoiseDrawsBlueGreenRedPerPixel) {
  Bitmap b(3, 2, grey(100));
  Random random(99);
  AddColourNoise(b, 225, random);
  Random check(99);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const int blue = 100 + static_cast<int>(check(225)) - 112;
      const int green = 100 + static_cast<int>(check(225)) - 112;
      const int red = 100 + static_cast<int>(check(225)) - 112;
      EXPECT_EQ(b.pixel(x, y), (Bgr{ClampByte(blue), ClampByte(green), ClampByte(red)})) << x << ", " << y;
    }
  }
  EXPECT_EQ(random.state(), check.state());
}

TEST(Noise, RowsLongerThanTheLanesAndHugeLevelsFollowTheOneSequence) {
  // 37 pixels a row (not a multiple of sixteen draws), three rows; a level of 3 · 10^9 whose
  // offsets reach far beyond a channel.
  for (const std::uint32_t level : {45u, 3000000000u}) {
    Bitmap b(37, 3, grey(100));
    Random random(4242);
    AddColourNoise(b, level, random);
    Random check(4242);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 37; ++x) {
        for (int c = 0; c < 3; ++c) {
          const std::int64_t n = std::int64_t{check(level)} - level / 2;
          const int expected = n < -100 ? 0 : (n > 155 ? 255 : 100 + static_cast<int>(n));
          ASSERT_EQ(b.row(y)[3 * x + c], expected) << level << ": " << x << ", " << y << ", " << c;
        }
      }
    }
    EXPECT_EQ(random.state(), check.state());
  }
}

TEST(Noise, TheSameSeedGivesTheSamePictureWithAnyThreadCount) {
  for (const NoiseKind kind : {NoiseKind::White, NoiseKind::Black, NoiseKind::Colour}) {
    Bitmap alone(333, 517, grey(120));
    withThreadLimit(1, [&] {
      Random random(2026);
      NoiseEffect(alone, 60, kind, random);
    });
    Bitmap shared(333, 517, grey(120));
    Random random(2026);
    NoiseEffect(shared, 60, kind, random);
    EXPECT_TRUE(alone.samePixels(shared)) << int(kind);
  }
}

// The wave, the Gaussian blur and the noise through their operations (which count rows for the
// bar) and as the effects run on the photo (which show the bar).
struct RowCountingCase {
  std::string name;
  std::function<void(Bitmap&, const RowsDone&)> operation;
  std::function<void(Bitmap&, Progress*)> effect;
};
std::vector<RowCountingCase> rowCountingCases() {
  return {
      {"wave", [](Bitmap& b, const RowsDone& done) { Wave(b, 12, 40, 0.0, false, done); },
       [](Bitmap& b, Progress* p) { WaveEffect(b, waveForPhoto(b.width(), 3), p); }},
      {"Gaussian blur", [](Bitmap& b, const RowsDone& done) { Blur(b, 6.0, done); },
       [](Bitmap& b, Progress* p) { BlurEffect(b, 4, BlurMode::Gaussian, p); }},
      {"grey noise", [](Bitmap& b, const RowsDone& done) {
         Random random(5);
         AddMonoNoise(b, 40, true, random, done);
       },
       [](Bitmap& b, Progress* p) {
         Random random(5);
         NoiseEffect(b, 40, NoiseKind::Black, random, p);
       }},
      {"colour noise", [](Bitmap& b, const RowsDone& done) {
         Random random(5);
         AddColourNoise(b, 40, random, done);
       },
       [](Bitmap& b, Progress* p) {
         Random random(5);
         NoiseEffect(b, 40, NoiseKind::Colour, random, p);
       }},
  };
}

TEST(RowProgress, EachRowIsCountedOnceInSharesThatOnlyGoForward) {
  // Tall enough for many bands, and wide enough for the blur to work in several strips of columns.
  for (const RowCountingCase& c : rowCountingCases()) {
    Bitmap picture = coordinates(700, 1301);
    std::mutex mutex;
    std::vector<int> shares;
    c.operation(picture, [&](int rows) {
      const std::lock_guard lock(mutex);
      shares.push_back(rows);
    });
    int total = 0;
    for (const int rows : shares) {
      EXPECT_GT(rows, 0) << c.name;
      total += rows;
    }
    EXPECT_EQ(total, 1301) << c.name;
    EXPECT_GT(shares.size(), 4u) << c.name;
  }
}

TEST(RowProgress, TheBarOfThePhotoOnlyMovesForwardAndIsResetAtTheEnd) {
  // A second thread watches the bar the whole time the effect runs, spinning on it.
  for (const RowCountingCase& c : rowCountingCases()) {
    Bitmap picture = coordinates(900, 1500);
    Progress progress;
    std::atomic<bool> running{true};
    bool backwards = false, beyond = false;
    int seen = 0;
    std::thread watcher([&] {
      while (running.load()) {
        // Read in the opposite order to the one a run is finished in (position, maximum, then
        // hidden), so values from a finished bar are never taken for a running one's.
        const int position = progress.position();
        const int maximum = progress.maximum();
        if (!progress.visible()) continue;
        backwards = backwards || position < seen;
        beyond = beyond || position > maximum;
        seen = std::max(seen, position);
      }
    });
    c.effect(picture, &progress);
    running = false;
    watcher.join();
    EXPECT_FALSE(backwards) << c.name;
    EXPECT_FALSE(beyond) << c.name;
    EXPECT_FALSE(progress.visible()) << c.name;
    EXPECT_EQ(progress.position(), 0) << c.name;
    EXPECT_EQ(progress.maximum(), 100) << c.name;
  }
}

TEST(RowProgress, ACancelledRunStopsAndLeavesTheBarHidden) {
  const std::atomic<bool> cancelled{true};
  for (const RowCountingCase& c : rowCountingCases()) {
    Bitmap picture = coordinates(300, 400);
    Progress progress;
    {
      const CancelScope scope(&cancelled);
      EXPECT_THROW(c.effect(picture, &progress), Cancelled) << c.name;
    }
    EXPECT_FALSE(progress.visible()) << c.name;
  }
}

}  // namespace
}  // namespace virmeya

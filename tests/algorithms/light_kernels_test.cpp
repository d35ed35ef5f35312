// The light-overlay and natural effects on the portable loops and on every vector target this machine
// runs, each against a plain per-pixel version of its rule: random photos and overlays whose bytes
// include 0, 255 and every value between, stretched and unstretched overlays, odd widths.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "algorithms/colour_effects.h"
#include "algorithms/light_effects.h"
#include "algorithms/natural_effects.h"
#include "imaging/layered_image.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/ops/op_support.h"
#include "imaging/simd/kernels.h"

namespace virmeya {
namespace {

using ops::roundDivEven;

// The first rows run through every byte value in each channel (shifted per channel), the rest is
// noise from a linear congruential generator.
Bitmap testPicture(int width, int height, std::uint32_t seed) {
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* r = b.row(y);
    for (int i = 0; i < 3 * width; ++i) {
      seed = seed * 1664525u + 1013904223u;
      r[i] = static_cast<std::uint8_t>(y < 2 ? (y * 3 * width + i * 7 + (i % 3) * 85) & 255 : seed >> 24);
    }
  }
  return b;
}

// The result expected for a photo and the overlay stretched to its size, pixel by pixel.
using Reference = std::function<Bgr(Bgr photo, Bgr overlay)>;
using Effect = std::function<void(Bitmap&, const Bitmap&)>;

struct Size {
  int width, height;
};

// The first pixel where `effect` on the portable loops or on one of the vector targets differs
// from `reference`, or "" when none does.
std::string firstDeparture(const Effect& effect, const Reference& reference) {
  std::uint32_t seed = 7;
  for (const auto& [photoSize, overlaySize] : std::vector<std::pair<Size, Size>>{
           {{1037, 9}, {1037, 9}}, {{1037, 9}, {311, 4}}, {{65, 33}, {7, 3}}, {{63, 70}, {90, 100}}, {{1, 5}, {2, 2}}}) {
    const Bitmap photo = testPicture(photoSize.width, photoSize.height, ++seed);
    const Bitmap overlay = testPicture(overlaySize.width, overlaySize.height, ++seed);
    const Bitmap stretched = stretchBilinear(overlay, photo.width(), photo.height());
    std::vector<std::int64_t> targets = simd::vectorTargets();
    targets.push_back(-1);  // the portable loops
    for (const std::int64_t target : targets) {
      Bitmap result = photo.clone();
      if (target < 0) {
        simd::forcePortableKernels(true);
      } else {
        simd::restrictToTarget(target);
      }
      effect(result, overlay);
      simd::forcePortableKernels(false);
      simd::restrictToTarget(0);
      for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
          const Bgr want = reference(photo.pixel(x, y), stretched.pixel(x, y));
          const Bgr got = result.pixel(x, y);
          if (got != want) {
            const auto text = [](Bgr c) {
              return std::to_string(c.b) + " " + std::to_string(c.g) + " " + std::to_string(c.r);
            };
            return (target < 0 ? std::string("portable") : simd::targetName(target)) + ", photo " +
                   std::to_string(photo.width()) + "×" + std::to_string(photo.height()) + " at " + std::to_string(x) + "," +
                   std::to_string(y) + ": photo " + text(photo.pixel(x, y)) + ", overlay " + text(stretched.pixel(x, y)) +
                   ": got " + text(got) + ", want " + text(want);
          }
        }
      }
    }
  }
  return "";
}

// Each channel of the photo pixel through `channel(value, overlay value)`.
Reference perChannel(const std::function<int(int value, int overlay)>& channel) {
  return [channel](Bgr p, Bgr o) {
    return Bgr{ClampByte(channel(p.b, o.b)), ClampByte(channel(p.g, o.g)), ClampByte(channel(p.r, o.r))};
  };
}
// The same with the overlay's red for every channel.
Reference byRed(const std::function<int(int value, int overlay)>& channel) {
  return [channel](Bgr p, Bgr o) {
    return Bgr{ClampByte(channel(p.b, o.r)), ClampByte(channel(p.g, o.r)), ClampByte(channel(p.r, o.r))};
  };
}

TEST(LightKernels, OffsetRuleWithEveryBrightnessFactor) {
  for (const int b : {25, 31, 60, 100}) {
    for (const int d : {0, 40, 80, 100}) {
      const int k = brightnessFactorPercent(b);
      const auto rule = [=](int c, int ov) { return roundDivEven((c + roundDivEven((ov - 180) * d, 100)) * k, 100); };
      EXPECT_EQ(firstDeparture([=](Bitmap& p, const Bitmap& o) { NightGlowEffect(p, o, b, d); }, byRed(rule)), "")
          << "night glow, brightness " << b << ", darkening " << d;
      EXPECT_EQ(firstDeparture([=](Bitmap& p, const Bitmap& o) { SpotLightEffect(p, o, b, d); }, perChannel(rule)), "")
          << "spotlight, brightness " << b << ", darkening " << d;
    }
  }
}

TEST(LightKernels, AdditiveLightAddsTheRoundedShareOfTheRed) {
  for (const int b : {1, 30, 50, 99, 100}) {
    const auto rule = [=](int c, int ov) { return c + roundDivEven(ov * b, 100); };
    EXPECT_EQ(firstDeparture([=](Bitmap& p, const Bitmap& o) { AdditiveLight(p, o, b); }, byRed(rule)), "")
        << "brightness " << b;
  }
}

TEST(LightKernels, BlendedLightMergesTheBrightenedCopyThroughTheRed) {
  for (int mode = 1; mode < kLightModeCount; ++mode) {
    for (const int b : {1, 30, 45, 100}) {
      const int gain = lightCopyGain(lightCopyBrightness(b));
      const BlendOp op = lightModeOperation(static_cast<LightMode>(mode));
      const auto rule = [=](int c, int a) {
        const int value = blendChannel(op, brightenedValue(c, gain), c);
        const int step = a * (value - c);
        return c + (step >= 0 ? step / 256 : -((-step + 255) / 256));  // the floor
      };
      EXPECT_EQ(firstDeparture([=](Bitmap& p, const Bitmap& o) { BlendedLight(p, o, static_cast<LightMode>(mode), b); },
                               byRed(rule)),
                "")
          << "mode " << mode << ", brightness " << b;
    }
  }
}

TEST(LightKernels, ColourLightsScaleTheBrightnessTint) {
  for (const int b : {-100, -80, -6, 0, 6, 40, 80, 100}) {
    const int k = colourLightFactorPercent(b);
    const Reference rule = [=](Bgr p, Bgr o) {
      const int sum = p.b + p.g + p.r;
      const auto tint = [&](int ov) { return ClampByte(roundDivEven(ov * sum * k, 60000)); };
      return Bgr{tint(o.b), tint(o.g), tint(o.r)};
    };
    EXPECT_EQ(firstDeparture([=](Bitmap& p, const Bitmap& o) { ColorLightEffect(p, o, b); }, rule), "") << "brightness " << b;
  }
}

TEST(LightKernels, ScreenOverlayDarkensAboveThreeAndScreens) {
  for (const int darkening : {0, 3, 4, 60}) {
    const auto rule = [=](int c, int ov) {
      const int d = darkening > 3 ? std::max(0, c - darkening) : c;
      return d + (255 * (blendChannel(BlendOp::Screen, ov, d) - d)) / 256;
    };
    EXPECT_EQ(firstDeparture([=](Bitmap& p, const Bitmap& o) { ScreenOverlayEffect(p, o, darkening); }, perChannel(rule)), "")
        << "darkening " << darkening;
  }
}

TEST(LightKernels, NightContrastOnRowsOfEveryLengthIsThePlatformsShiftAndContrast) {
  // The row means are summed in blocks of 16 pixels, emptied every 4096 pixels: rows shorter than a
  // block, around it, and past one and two emptyings.
  std::uint32_t seed = 3;
  for (const int width : {1, 15, 16, 17, 4113, 12300}) {
    const Bitmap photo = testPicture(width, 3, ++seed);
    for (const int variant : {3, 4, 5}) {
      Bitmap night = photo.clone(), platform = photo.clone();
      NightEffect(night, variant);
      const NightVariant v = nightVariant(variant);
      IntensityRGBall(platform, -v.red, -v.green, -v.blue);
      Contrast(platform, v.amount);
      EXPECT_TRUE(night.samePixels(platform)) << "width " << width << ", variant " << variant;
    }
  }
}

}  // namespace
}  // namespace virmeya

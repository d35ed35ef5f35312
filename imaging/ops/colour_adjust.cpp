// Colour operations: hue rotation, colourise, saturation, brightness–contrast–saturation, channel
// gains, contrast about the mean, grey and threshold conversions, negative, HSL variation.
#include "imaging/ops/colour_adjust.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/ops/op_support.h"
#include "imaging/parallel.h"
#include "imaging/simd/kernels.h"

namespace virmeya {

using ops::Lut;

namespace {

inline int greyLevel(const std::uint8_t* p) noexcept { return (21 * p[2] + 71 * p[1] + 8 * p[0]) / 100; }

// Rounds a float to the nearest integer, halves to even (the default rounding mode).
inline int roundFloat(float x) noexcept { return static_cast<int>(std::lrint(x)); }

}  // namespace

namespace {

// Rounds halves to even, as nearbyint does in the default rounding mode, for |x| < 2^22: adding
// 1.5 · 2^23 leaves no bits for a fraction, so the addition itself rounds, and taking it away again
// is exact. Two additions vectorise on any processor; nearbyint without SSE4.1 is a library call.
inline float roundHalfEven(float x) noexcept {
  constexpr float kShift = 12582912.0f;
  return (x + kShift) - kShift;
}

// The portable loops below work on a run of pixels at a time split into planes, so that the
// arithmetic is a plain loop over arrays the compiler vectorises.
constexpr int kSpan = 256;

struct BytePlanes {
  alignas(64) std::uint8_t b[kSpan], g[kSpan], r[kSpan];

  void load(const std::uint8_t* p, int n) noexcept {
    for (int i = 0; i < n; ++i) {
      b[i] = p[3 * i];
      g[i] = p[3 * i + 1];
      r[i] = p[3 * i + 2];
    }
  }
  void store(std::uint8_t* p, int n) const noexcept {
    for (int i = 0; i < n; ++i) {
      p[3 * i] = b[i];
      p[3 * i + 1] = g[i];
      p[3 * i + 2] = r[i];
    }
  }
};

inline std::uint8_t clampToByte(float v) noexcept {
  return static_cast<std::uint8_t>(static_cast<int>(std::min(std::max(v, 0.0f), 255.0f)));
}

// One row of the hue rotation. All the integer roundings are done in single precision: every
// numerator is an exact small integer, a quotient that is exactly a half stays exactly a half, and
// no other quotient comes within float error of one, so rounding halves to even gives the same
// integers as the integer formulas. A quotient by 100 is taken as the product with 0.01f, which
// rounds the same way: 0.01f is within 2.3e-8 of 0.01 relatively, less than 2^-25, so an exact half
// stays exactly a half and any other quotient stays 0.01 away from one. The vector kernel
// (simd::tintRow) gives the same bytes.
void tintRow(std::uint8_t* row, int width, float s, float c) {
  constexpr float kHundredth = 0.01f;
  BytePlanes in, out;
  for (int x0 = 0; x0 < width; x0 += kSpan) {
    const int n = std::min(kSpan, width - x0);
    std::uint8_t* p = row + 3 * x0;
    in.load(p, n);
    for (int i = 0; i < n; ++i) {
      const float b = in.b[i], g = in.g[i], r = in.r[i];
      const float luma = roundHalfEven((30.0f * r + 59.0f * g + 11.0f * b) * kHundredth);
      const float db = roundHalfEven((89.0f * b - 30.0f * r - 59.0f * g) * kHundredth);
      const float dr = roundHalfEven((70.0f * r - 59.0f * g - 11.0f * b) * kHundredth);
      const float u = roundHalfEven((s * db + c * dr) * (1.0f / 256.0f));
      const float v = roundHalfEven((c * db - s * dr) * (1.0f / 256.0f));
      const float gr = roundHalfEven((-51.0f * u - 19.0f * v) * kHundredth);
      out.r[i] = clampToByte(luma + u);
      out.b[i] = clampToByte(luma + v);
      out.g[i] = clampToByte(luma + gr);
    }
    out.store(p, n);
  }
}

}  // namespace

void AdjustTint(Bitmap& bitmap, double degrees) {
  // The angle and its sine and cosine are single precision, as the colour-effects family computes
  // them; the products stay single precision so ties round the same way.
  const float t = static_cast<float>(degrees) * 3.14159f / 180.0f;
  const float s = std::sin(t) * 256.0f;
  const float c = std::cos(t) * 256.0f;
  const int w = bitmap.width();
  if (simd::vectorKernels()) {
    parallelRows(bitmap.height(), [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) simd::tintRow(bitmap.row(y), w, s / 256.0f, c / 256.0f);
    });
    return;
  }
  parallelRows(bitmap.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) tintRow(bitmap.row(y), w, s, c);
  });
}

Bgr hsvToBgr(int hue, int saturation, int value) {
  hue %= 360;
  if (hue < 0) hue += 360;
  const int sat = std::clamp(saturation, 0, 99);
  const int val = std::clamp(value, 0, 99);
  // x / 99 · 255 never lands on a half, so the integer rounding equals the real one.
  auto scale = [](int x) { return static_cast<std::uint8_t>(ops::roundDivEven(x * 255, 99)); };
  if (sat == 0) {
    const std::uint8_t v = scale(val);
    return Bgr{v, v, v};
  }
  const int f = hue % 60;
  const int p = val - sat * val / 99;
  const int q = val - sat * val * f / 5940;
  const int t = val - sat * val * (60 - f) / 5940;
  int r = 0, g = 0, b = 0;
  switch (hue / 60) {
    case 0: r = val; g = t; b = p; break;
    case 1: r = q; g = val; b = p; break;
    case 2: r = p; g = val; b = t; break;
    case 3: r = p; g = q; b = val; break;
    case 4: r = t; g = p; b = val; break;
    default: r = val; g = p; b = q; break;
  }
  return rgb(scale(r), scale(g), scale(b));
}

void Colorize(Bitmap& bitmap, int hue, int saturation, double factor) {
  // The grey level is 0..99, so the whole operation is a 100-colour palette.
  Bgr palette[100];
  for (int grey = 0; grey < 100; ++grey) {
    const long long value = truncToInt(factor * grey);
    palette[grey] = hsvToBgr(hue, saturation, static_cast<int>(std::clamp<long long>(value, -1, 100)));
  }
  const int w = bitmap.width();
  if (simd::vectorKernels()) {
    std::uint8_t channels[3][100];
    for (int grey = 0; grey < 100; ++grey) {
      channels[0][grey] = palette[grey].b;
      channels[1][grey] = palette[grey].g;
      channels[2][grey] = palette[grey].r;
    }
    parallelRows(bitmap.height(), [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) simd::colorizeRow(bitmap.row(y), w, channels[0], channels[1], channels[2]);
    });
    return;
  }
  parallelRows(bitmap.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = bitmap.row(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const Bgr c = palette[(21 * p[2] + 71 * p[1] + 8 * p[0]) >> 8];
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
      }
    }
  });
}

namespace {

// One row of the saturation change for a whole amount a, exactly: with Y = (30·R + 59·G + 11·B) / 100
// and k = (a + 100) / 100, Y + k·(x − Y) is N / 10000 with N = 100·(a + 100)·x − a·(30·R + 59·G + 11·B),
// an integer below 2^24 in magnitude for |a| ≤ 300. Its single-precision quotient is an exact half
// exactly when N / 10000 is one and otherwise stays further than float error from a half, so
// rounding halves to even rounds it as exact arithmetic would. The product with 1e-4f rounds like
// that quotient wherever the result is not clamped: 1e-4f is within 2.6e-8 of 1e-4 relatively,
// less than 2^-25, so an exact half stays a half and any other quotient stays 1e-4 away from one.
// The vector kernel (simd::saturationRow) gives the same bytes.
void saturationRow(std::uint8_t* row, int width, int a) {
  const float gain = 100.0f * static_cast<float>(a + 100);
  const float fa = static_cast<float>(a);
  BytePlanes in, out;
  for (int x0 = 0; x0 < width; x0 += kSpan) {
    const int n = std::min(kSpan, width - x0);
    std::uint8_t* p = row + 3 * x0;
    in.load(p, n);
    for (int i = 0; i < n; ++i) {
      const float b = in.b[i], g = in.g[i], r = in.r[i];
      const float weighted = -fa * (30.0f * r + 59.0f * g + 11.0f * b);
      out.b[i] = clampToByte(roundHalfEven((gain * b + weighted) * 1e-4f));
      out.g[i] = clampToByte(roundHalfEven((gain * g + weighted) * 1e-4f));
      out.r[i] = clampToByte(roundHalfEven((gain * r + weighted) * 1e-4f));
    }
    out.store(p, n);
  }
}

}  // namespace

void AdjustSaturation(Bitmap& bitmap, double amount) {
  const double k = (amount + 100.0) / 100.0;
  if (k == 1.0) return;
  const int w = bitmap.width();
  const double whole = std::nearbyint(amount);
  if (whole == amount && std::fabs(amount) <= 300) {
    const int a = static_cast<int>(whole);
    if (simd::vectorKernels()) {
      parallelRows(bitmap.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) simd::saturationRow(bitmap.row(y), w, a);
      });
      return;
    }
    parallelRows(bitmap.height(), [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) saturationRow(bitmap.row(y), w, a);
    });
    return;
  }
  // A fractional amount: the formula in double precision.
  parallelRows(bitmap.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = bitmap.row(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const double luma = 0.3 * p[2] + 0.59 * p[1] + 0.11 * p[0];
        for (int c = 0; c < 3; ++c) p[c] = clampRound(luma + k * (p[c] - luma));
      }
    }
  });
}

namespace {

// The saturation step of one row in place: with m = (B + G + R) div 3 and S(v) = sf·(v + 1) div 256,
// each channel becomes clamp(m − S(m) + S(x)). (B + G + R) · 21846 >> 16 is the exact third up to
// 765, and every product stays within 32 bits for sf up to 11 · 256.
VIRMEYA_VECTOR_CLONES
void saturationStep(std::uint8_t* __restrict p, int width, int sf) {
  for (int x = 0; x < width; ++x) {
    const int b = p[3 * x], g = p[3 * x + 1], r = p[3 * x + 2];
    const int m = ((b + g + r) * 21846) >> 16;
    const int d = m - ((sf * (m + 1)) >> 8);
    p[3 * x] = static_cast<std::uint8_t>(std::clamp(d + ((sf * (b + 1)) >> 8), 0, 255));
    p[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(d + ((sf * (g + 1)) >> 8), 0, 255));
    p[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(d + ((sf * (r + 1)) >> 8), 0, 255));
  }
}

// One row of channel gains, min(255, trunc(x · factor)) in double precision as the tables have it:
// sixteen pixels at a time against a 48-entry pattern of the three factors, so the lanes need no
// shuffling (a vector lane's product is the same double as the scalar one), then the pixels that
// remain. The factors lie in 0 … 255.
VIRMEYA_VECTOR_CLONES
void gainRow(std::uint8_t* __restrict p, int width, double blue, double green, double red) {
  constexpr int kRun = 48;
  double pattern[kRun];
  for (int j = 0; j < kRun; j += 3) {
    pattern[j] = blue;
    pattern[j + 1] = green;
    pattern[j + 2] = red;
  }
  const int bytes = 3 * width;
  int i = 0;
  for (; i + kRun <= bytes; i += kRun) {
    for (int j = 0; j < kRun; ++j) {
      p[i + j] = static_cast<std::uint8_t>(std::min(255, static_cast<int>(p[i + j] * pattern[j])));
    }
  }
  for (; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(std::min(255, static_cast<int>(p[i] * pattern[i % 3])));
}

}  // namespace

void AdjustBrightnessContrastSaturation(Bitmap& bitmap, int brightness, int contrast, int saturation) {
  // Contrast: 100 would make the curve vertical (1 / cos 90°), so it counts as 99; values beyond
  // the range would fold the curve back and are held at its ends.
  const int c = std::clamp(contrast, -100, 99);
  const double k = c < 1 ? std::cos(c * 0.015708) : 1.0 / std::cos(c * M_PI / 200.0);
  Lut curve;
  for (int i = 0; i < 256; ++i) curve[i] = clampRound((i - 170) * k + 170);
  const int bf = static_cast<int>(truncToInt((1.0 + brightness / 100.0) * 256.0));
  Lut table;
  table[0] = curve[0];
  for (int j = 1; j < 256; ++j) {
    const long long q = (static_cast<long long>(j - 1) * bf + 256) / 256;
    table[j] = curve[static_cast<std::size_t>(std::clamp<long long>(q, 0, 255))];
  }
  if (saturation == 0) {
    // sf = 256 makes the saturation step the identity: m − (m + 1) + (x + 1) = x.
    ops::applyLut(bitmap, table);
    return;
  }
  // A saturation below −100 would invert the colours; far above the range it only saturates more.
  const int s = std::clamp(saturation, -100, 1000);
  const int sf = static_cast<int>(truncToInt((1.0 + s / 100.0) * 256.0));
  // Two passes a band at a time: the saturation step in vector lanes (m by a multiply-high, S(v) =
  // sf·(v + 1) div 256 by a shift, both exact over 0 … 255), then the contrast-brightness table
  // through the byte-lookup kernel.
  const int w = bitmap.width();
  const bool vectors = simd::vectorKernels();
  parallelRows(bitmap.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = bitmap.row(y);
      saturationStep(p, w, sf);
      if (vectors) {
        simd::lookUpBytes(p, static_cast<std::size_t>(3 * w), table.data());
      } else {
        for (int i = 0; i < 3 * w; ++i) p[i] = table[p[i]];
      }
    }
  });
}

void WhiteBalance_coef(Bitmap& bitmap, double red, double green, double blue) {
  auto gain = [](double factor) {
    Lut lut;
    for (int v = 0; v < 256; ++v) {
      const double x = v * factor;
      lut[v] = x >= 255.0 ? 255 : (x <= 0.0 ? 0 : static_cast<std::uint8_t>(truncToInt(x)));
    }
    return lut;
  };
  auto plain = [](double factor) { return factor >= 0.0 && factor <= 255.0; };
  if (!plain(blue) || !plain(green) || !plain(red)) {
    // Negative, huge or undefined factors: the tables hold them at 0 or 255.
    ops::applyLuts(bitmap, gain(blue), gain(green), gain(red));
    return;
  }
  const int w = bitmap.width();
  parallelRows(bitmap.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) gainRow(bitmap.row(y), w, blue, green, red);
  });
}

void Contrast(Bitmap& bitmap, int amount) {
  if (bitmap.empty()) return;
  const ops::ChannelMeans means = ops::channelMeans(bitmap);
  const double factor = amount >= 0 ? amount / 10.0 + 1.0 : 1.0 - std::sqrt(-static_cast<double>(amount)) / 10.0;
  const long long g = truncToInt(factor * 65536.0);
  auto stretch = [g](int mean) {
    Lut lut;
    for (int v = 0; v < 256; ++v) {
      const long long x = (v - mean) * g / 65536 + mean;  // division truncates toward zero
      lut[v] = ClampByte(static_cast<int>(std::clamp<long long>(x, -1, 256)));
    }
    return lut;
  };
  ops::applyLuts(bitmap, stretch(means.blue), stretch(means.green), stretch(means.red));
}

void IntensityRGBall(Bitmap& bitmap, int red, int green, int blue) {
  auto shift = [](int amount) {
    Lut lut;
    for (int v = 0; v < 256; ++v) lut[v] = ClampByte(std::clamp(v + amount, -1, 256));
    return lut;
  };
  ops::applyLuts(bitmap, shift(blue), shift(green), shift(red));
}

void ConvertToGray(Bitmap& bitmap) {
  const int w = bitmap.width();
  parallelRows(bitmap.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = bitmap.row(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const std::uint8_t grey = static_cast<std::uint8_t>(greyLevel(p));
        p[0] = p[1] = p[2] = grey;
      }
    }
  });
}

void ConvertToBWThreshold(Bitmap& bitmap, int threshold) {
  if (bitmap.empty()) return;
  int t = threshold;
  if (t == -1) {
    const ops::ChannelMeans m = ops::channelMeans(bitmap);
    t = (21 * m.red + 71 * m.green + 8 * m.blue) / 100;
  }
  const int w = bitmap.width();
  parallelRows(bitmap.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = bitmap.row(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const std::uint8_t v = greyLevel(p) < t ? 0 : 255;
        p[0] = p[1] = p[2] = v;
      }
    }
  });
}

void Negative(Bitmap& bitmap) {
  Lut lut;
  for (int v = 0; v < 256; ++v) lut[v] = static_cast<std::uint8_t>(255 - v);
  ops::applyLut(bitmap, lut);
}

// HSL variation. Each pixel goes to hue, saturation and lightness (the usual hexcone HSL, all
// 0..1). The hue turns by `hue` degrees. Saturation and lightness amounts pull the value toward
// its limit proportionally: a negative amount a scales it by 1 + a / 100 (−100 gives grey or
// black), a positive one moves it toward 1 by a / 100 of the remaining distance (100 gives full
// saturation or white). So every amount keeps the order of values and 0 changes nothing.
void HSLVariation(Bitmap& bitmap, double hue, int saturation, int lightness) {
  const double hueShift = std::fmod(hue, 360.0) / 360.0;
  const double sa = std::clamp(saturation, -100, 100) / 100.0;
  const double la = std::clamp(lightness, -100, 100) / 100.0;
  if (hueShift == 0.0 && sa == 0.0 && la == 0.0) return;
  const int w = bitmap.width();
  if (simd::vectorKernels()) {
    parallelRows(bitmap.height(), [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) simd::hslRow(bitmap.row(y), w, static_cast<float>(hueShift), sa, la);
    });
    return;
  }
  // The portable loop, and the reference of the vector kernel.
  auto adjust = [](double v, double a) { return a < 0 ? v * (1.0 + a) : v + (1.0 - v) * a; };
  parallelRows(bitmap.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = bitmap.row(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const float r = p[2] / 255.0f, g = p[1] / 255.0f, b = p[0] / 255.0f;
        const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
        float l = (mx + mn) * 0.5f;
        float s = 0.0f, h = 0.0f;
        const float d = mx - mn;
        if (d > 0.0f) {
          s = l > 0.5f ? d / (2.0f - mx - mn) : d / (mx + mn);
          if (mx == r) {
            h = (g - b) / d + (g < b ? 6.0f : 0.0f);
          } else if (mx == g) {
            h = (b - r) / d + 2.0f;
          } else {
            h = (r - g) / d + 4.0f;
          }
          h /= 6.0f;
        }
        h += static_cast<float>(hueShift);
        if (h < 0.0f) h += 1.0f;
        if (h >= 1.0f) h -= 1.0f;
        s = static_cast<float>(adjust(s, sa));
        l = static_cast<float>(adjust(l, la));
        float ro = l, go = l, bo = l;
        if (s > 0.0f) {
          const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
          const float pp = 2.0f * l - q;
          auto channel = [&](float t) {
            if (t < 0.0f) t += 1.0f;
            if (t > 1.0f) t -= 1.0f;
            if (t < 1.0f / 6.0f) return pp + (q - pp) * 6.0f * t;
            if (t < 0.5f) return q;
            if (t < 2.0f / 3.0f) return pp + (q - pp) * (2.0f / 3.0f - t) * 6.0f;
            return pp;
          };
          ro = channel(h + 1.0f / 3.0f);
          go = channel(h);
          bo = channel(h - 1.0f / 3.0f);
        }
        p[2] = clampRound(ro * 255.0f);
        p[1] = clampRound(go * 255.0f);
        p[0] = clampRound(bo * 255.0f);
      }
    }
  });
}

}  // namespace virmeya

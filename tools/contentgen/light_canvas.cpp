// The light and nature overlays' drawing primitives.
#include "tools/contentgen/light_canvas.h"

#include <algorithm>

#include "imaging/parallel.h"

namespace virmeya::contentgen {

namespace {

// The soft layer has a quarter of the resolution in each direction.
constexpr int kSoftFactor = 4;
// Shapes wider than this many full-size pixels are drawn on the soft layer.
constexpr double kSoftAbovePixels = 14.0;
// Narrower than this a line or a dot would fall between pixels at the Small size.
constexpr double kThinnestPixels = 0.8;
// The glow's profile exp(−2.5 t²) is cut where it has faded below one level in 255.
constexpr double kGlowReach = 1.5;

// Hashes a lattice point and a seed to a value in [0, 1]; keeping the low 24 bits and dividing by
// 2²⁴ − 1 lets both 0 and 1 occur, so the noise built on it spans the whole closed range.
double hash01(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^
                    seed * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return (h & 0xFFFFFF) / 16777215.0;
}

// The quintic 6t⁵ − 15t⁴ + 10t³ runs from 0 at t = 0 to 1 at t = 1 with zero slope and curvature
// at both ends, so neighbouring lattice cells join without visible creases; fade(0.5) = 0.5.
double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

// Interpolates the hashes of the four lattice corners around (x, y), bilinearly with faded
// weights, so the result stays within [0, 1] and equals the corner's hash exactly on integer
// points.
double valueNoise(double x, double y, std::uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double tx = fade(x - fx), ty = fade(y - fy);
  const double a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
  const double c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
  // Lerps the top pair (a, b) and bottom pair (c, d) along x, then lerps between those two rows
  // along y.
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Each octave adds noise with its own seed at amplitude gain^o; dividing by the summed amplitudes
// keeps the result in [0, 1], e.g. three octaves at gain 0.5 weigh 1, 0.5 and 0.25 over a total of
// 1.75.
double fractalNoise(double x, double y, int octaves, std::uint32_t seed, double gain) {
  double sum = 0, amplitude = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * valueNoise(x, y, seed + 101u * static_cast<std::uint32_t>(o));
    total += amplitude;
    amplitude *= gain;
    // Each octave turned by about 37° so the lattices do not line up into a grid.
    const double nx = 1.6 * x - 1.2 * y, ny = 1.2 * x + 1.6 * y;
    // The 1.6/1.2 matrix also scales by √(1.6² + 1.2²) = 2, so each octave's features are half the
    // size of the last; the offsets move the origin off the previous lattice.
    x = nx + 17.3;
    y = ny - 9.1;
  }
  return sum / total;
}

// Folds the noise about its midpoint: n = 0.5 gives 1 (a crease), n = 0 or 1 gives 0.
double ridgedNoise(double x, double y, int octaves, std::uint32_t seed) {
  const double n = fractalNoise(x, y, octaves, seed);
  return 1.0 - std::abs(2.0 * n - 1.0);
}

// Units map to pixels by the height, so a picture is one unit tall at any size. The soft layer is
// rounded up and given one extra column and row so picture() always has a right and lower
// neighbour to blend with, e.g. width 1920 gives 480 + 1 = 481 soft columns.
Canvas::Canvas(int width, int height) : width_(width), height_(height) {
  sharp_.width = width;
  sharp_.height = height;
  sharp_.scale = height;
  sharp_.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0.0f);
  soft_.width = (width + kSoftFactor - 1) / kSoftFactor + 1;
  soft_.height = (height + kSoftFactor - 1) / kSoftFactor + 1;
  soft_.scale = static_cast<double>(height) / kSoftFactor;
  soft_.rgb.assign(static_cast<std::size_t>(soft_.width) * soft_.height * 3, 0.0f);
}

// The pixel size is measured on the full-size layer, so the same unit radius can land on different
// layers at the Full and Small sizes.
Canvas::Layer& Canvas::layerFor(double radiusPixels) { return radiusPixels > kSoftAbovePixels ? soft_ : sharp_; }

// picture() adds the two layers, so the sharp layer is zeroed and the soft one alone carries the
// colour.
void Canvas::fill(Rgb c) {
  for (std::size_t i = 0; i < soft_.rgb.size(); i += 3) {
    soft_.rgb[i] = static_cast<float>(c.r);
    soft_.rgb[i + 1] = static_cast<float>(c.g);
    soft_.rgb[i + 2] = static_cast<float>(c.b);
  }
  std::fill(sharp_.rgb.begin(), sharp_.rgb.end(), 0.0f);
}

void Canvas::glow(double x, double y, double radius, Rgb colour) {
  Layer& l = layerFor(radius * sharp_.scale);
  // Measured in pixels of the chosen layer; a soft-layer glow is a quarter as many pixels wide.
  const double r = std::max(radius * l.scale, kThinnestPixels);
  const double cx = x * l.scale - 0.5, cy = y * l.scale - 0.5;  // pixel centres at i + ½
  const int x0 = std::max(0, static_cast<int>(std::floor(cx - kGlowReach * r)));
  const int x1 = std::min(l.width - 1, static_cast<int>(std::ceil(cx + kGlowReach * r)));
  const int y0 = std::max(0, static_cast<int>(std::floor(cy - kGlowReach * r)));
  const int y1 = std::min(l.height - 1, static_cast<int>(std::ceil(cy + kGlowReach * r)));
  const double inv = 1.0 / (r * r);
  for (int py = y0; py <= y1; ++py) {
    float* p = l.at(x0, py);
    const double dy2 = (py - cy) * (py - cy);
    for (int px = x0; px <= x1; ++px, p += 3) {
      const double t2 = ((px - cx) * (px - cx) + dy2) * inv;
      // Past t = 1.5 the profile is exp(−5.625) ≈ 0.0036, which is under one level even for a 255
      // colour, so the square corners of the box are skipped.
      if (t2 > kGlowReach * kGlowReach) continue;
      const double a = std::exp(-2.5 * t2);
      p[0] += static_cast<float>(colour.r * a);
      p[1] += static_cast<float>(colour.g * a);
      p[2] += static_cast<float>(colour.b * a);
    }
  }
}

void Canvas::disc(double x, double y, double radius, double soft, Rgb colour, double ring) {
  // The layer is chosen by twice the edge width, not by the radius: a large disc with a crisp edge
  // stays on the sharp layer.
  Layer& l = layerFor(soft * sharp_.scale * 2);
  const double r = radius * l.scale;
  const double s = std::max(soft * l.scale, kThinnestPixels);
  const double cx = x * l.scale - 0.5, cy = y * l.scale - 0.5;
  const double reach = r + 2 * s;
  const int x0 = std::max(0, static_cast<int>(std::floor(cx - reach)));
  const int x1 = std::min(l.width - 1, static_cast<int>(std::ceil(cx + reach)));
  const int y0 = std::max(0, static_cast<int>(std::floor(cy - reach)));
  const int y1 = std::min(l.height - 1, static_cast<int>(std::ceil(cy + reach)));
  for (int py = y0; py <= y1; ++py) {
    float* p = l.at(x0, py);
    for (int px = x0; px <= x1; ++px, p += 3) {
      const double d = length(px - cx, py - cy);
      // The reversed edges make the weight 1 inside r − s/2 and 0 beyond r + s/2.
      double a = smoothstep(r + s / 2, r - s / 2, d);
      // Adds a Gaussian band centred on the rim; it is cut off past r + s, so the rim shows only
      // its inner side and a little beyond.
      if (ring > 0) a += ring * std::exp(-((d - r) / s) * ((d - r) / s) * 2.0) * (d < r + s ? 1.0 : 0.0);
      if (a <= 0) continue;
      p[0] += static_cast<float>(colour.r * a);
      p[1] += static_cast<float>(colour.g * a);
      p[2] += static_cast<float>(colour.b * a);
    }
  }
}

void Canvas::streak(double x0u, double y0u, double x1u, double y1u, double width, Rgb colour, double from,
                    double to) {
  Layer& l = layerFor(width * sharp_.scale);
  const double w = std::max(width * l.scale, kThinnestPixels) / 2;
  const double ax = x0u * l.scale - 0.5, ay = y0u * l.scale - 0.5;
  const double bx = x1u * l.scale - 0.5, by = y1u * l.scale - 0.5;
  const double dx = bx - ax, dy = by - ay;
  // A zero-length segment would divide by zero; with the floor t works out to 0 and the streak
  // draws as a dot at its start.
  const double len2 = std::max(dx * dx + dy * dy, 1e-9);
  const double reach = kGlowReach * w;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - reach)));
  const int x1 = std::min(l.width - 1, static_cast<int>(std::ceil(std::max(ax, bx) + reach)));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - reach)));
  const int y1 = std::min(l.height - 1, static_cast<int>(std::ceil(std::max(ay, by) + reach)));
  const double inv = 1.0 / (w * w);
  for (int py = y0; py <= y1; ++py) {
    float* p = l.at(x0, py);
    for (int px = x0; px <= x1; ++px, p += 3) {
      // t is where the pixel projects onto the segment, clamped so pixels beyond an end measure to
      // that end and the streak gets round caps.
      const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0);
      const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
      const double t2 = (ex * ex + ey * ey) * inv;
      if (t2 > kGlowReach * kGlowReach) continue;
      // The strength is interpolated along t, e.g. from = 1 and to = 0.4 gives 0.7 at the
      // midpoint.
      const double a = std::exp(-2.5 * t2) * (from + (to - from) * t);
      p[0] += static_cast<float>(colour.r * a);
      p[1] += static_cast<float>(colour.g * a);
      p[2] += static_cast<float>(colour.b * a);
    }
  }
}

// Always draws on the sharp layer and adds to it; f is sampled at pixel centres in units, and the
// box's pixel bounds are rounded outward and clamped to the picture.
void Canvas::paintBox(double x0u, double y0u, double x1u, double y1u,
                      const std::function<Rgb(double x, double y)>& f) {
  Layer& l = sharp_;
  const int x0 = std::max(0, static_cast<int>(std::floor(x0u * l.scale)));
  const int x1 = std::min(l.width - 1, static_cast<int>(std::ceil(x1u * l.scale)));
  const int y0 = std::max(0, static_cast<int>(std::floor(y0u * l.scale)));
  const int y1 = std::min(l.height - 1, static_cast<int>(std::ceil(y1u * l.scale)));
  for (int py = y0; py <= y1; ++py) {
    float* p = l.at(x0, py);
    for (int px = x0; px <= x1; ++px, p += 3) {
      const Rgb c = f((px + 0.5) / l.scale, (py + 0.5) / l.scale);
      p[0] += static_cast<float>(c.r);
      p[1] += static_cast<float>(c.g);
      p[2] += static_cast<float>(c.b);
    }
  }
}

// Replaces, rather than adds to, each soft pixel; each row range goes to its own call of the
// callback, so no pixel is written by two ranges.
void Canvas::shade(const std::function<Rgb(double x, double y, Rgb current)>& f) {
  parallelRows(soft_.height, [&](int y0, int y1) {
    for (int py = y0; py < y1; ++py) {
      float* p = soft_.at(0, py);
      // Soft pixel py has its centre at (py + ½) / scale units, which lies on full-size pixel 4·py
      // + 1.5.
      const double y = (py + 0.5) / soft_.scale;
      for (int px = 0; px < soft_.width; ++px, p += 3) {
        const Rgb c = f((px + 0.5) / soft_.scale, y, Rgb{p[0], p[1], p[2]});
        p[0] = static_cast<float>(c.r);
        p[1] = static_cast<float>(c.g);
        p[2] = static_cast<float>(c.b);
      }
    }
  }, 8);
}

Bitmap Canvas::picture(std::uint32_t seed, double neutral) const {
  Bitmap out = Bitmap::uninitialized(width_, height_);
  // The soft layer's pixel i is centred on full-size pixel kSoftFactor · i + (kSoftFactor − 1) / 2;
  // each column's pair of soft pixels and weight are worked out once.
  std::vector<int> column(static_cast<std::size_t>(width_));
  std::vector<float> columnWeight(static_cast<std::size_t>(width_));
  for (int x = 0; x < width_; ++x) {
    // Clamped at 0 because the first one and a half full-size pixels lie before soft pixel 0's
    // centre; they take its colour unblended.
    const double sx = std::max(0.0, (x + 0.5) / kSoftFactor - 0.5);
    // Capping i at width − 2 keeps i + 1 in range; e.g. at width 8 (3 soft columns) x = 7 gives sx
    // = 1.375, i = 1 and weight 0.375.
    const int i = std::min(static_cast<int>(sx), soft_.width - 2);
    column[static_cast<std::size_t>(x)] = 3 * i;
    columnWeight[static_cast<std::size_t>(x)] = static_cast<float>(std::min(1.0, sx - i));
  }
  const auto level = static_cast<float>(neutral);
  parallelRows(height_, [&](int y0, int y1) {
    std::vector<float> blended(3 * static_cast<std::size_t>(soft_.width));
    for (int y = y0; y < y1; ++y) {
      const double sy = std::max(0.0, (y + 0.5) / kSoftFactor - 0.5);
      const int j = std::min(static_cast<int>(sy), soft_.height - 2);
      const auto fy = static_cast<float>(std::min(1.0, sy - j));
      const float* upper = soft_.rgb.data() + 3 * static_cast<std::size_t>(j) * soft_.width;
      const float* lower = upper + 3 * static_cast<std::size_t>(soft_.width);
      // Each output row blends its two soft rows once into a scratch row, so the inner loop needs
      // only a horizontal lerp.
      for (std::size_t k = 0; k < blended.size(); ++k) blended[k] = upper[k] + (lower[k] - upper[k]) * fy;
      const float* s = sharp_.rgb.data() + 3 * static_cast<std::size_t>(y) * width_;
      std::uint8_t* p = out.row(y);
      for (int x = 0; x < width_; ++x, s += 3, p += 3) {
        const float* b = blended.data() + column[static_cast<std::size_t>(x)];
        const float fx = columnWeight[static_cast<std::size_t>(x)];
        float v[3];
        for (int c = 0; c < 3; ++c) v[c] = b[c] + (b[c + 3] - b[c]) * fx + s[c];
        const float lum = (v[0] + v[1] + v[2]) * (1.0f / 3.0f);
        // The grain fades in with the distance of the brightness from the neutral level, reaching
        // full strength 10 levels away: with neutral 0 a brightness of 5 gets half of it, a pure
        // neutral pixel none.
        const float n = 0.7f * static_cast<float>(grain(x, y, seed)) * std::min(1.0f, std::abs(lum - level) * 0.1f);
        // Bitmap order: blue, green, red.
        for (int c = 0; c < 3; ++c) {
          // Adding 0.5 before the truncating cast rounds to the nearest level.
          p[2 - c] = static_cast<std::uint8_t>(std::clamp(v[c] + n, 0.0f, 255.0f) + 0.5f);
        }
      }
    }
  }, 16);
  return out;
}

void drawOverlaySet(Output& out, const std::string& kind, int count, double neutral,
                    const std::function<void(Canvas& canvas, int index)>& design) {
  // Each index draws and writes its own canvases, so designs for different indices share no canvas
  // state.
  parallelRows(count, [&](int i0, int i1) {
    for (int i = i0; i < i1; ++i) {
      const std::string name = std::to_string(i) + ".jpg";
      std::uint32_t seed = 2166136261u;  // FNV-1a of the set's name, so every set has its own grain
      for (const char ch : kind) seed = (seed ^ static_cast<std::uint8_t>(ch)) * 16777619u;
      // Mixing in the index makes each picture's grain differ within a set, while its Full and
      // Small pictures share the same seed.
      seed += 7919u * static_cast<std::uint32_t>(i);
      Canvas full(kFullWidth, kFullHeight);
      // The same design function runs on both sizes; since it draws in units the two pictures show
      // the same layout.
      design(full, i);
      out.jpeg(full.picture(seed, neutral), "Data/Full/" + kind + "/" + name);
      Canvas small(kSmallWidth, kSmallHeight);
      design(small, i);
      out.jpeg(small.picture(seed, neutral), "Data/Small/" + kind + "/" + name);
    }
  }, 1);
}

Rgb fireColour(double heat) {
  // Six colours, from black to a near white, which stops() spreads over heat values.
  static const Rgb kStops[] = {{0, 0, 0}, {120, 12, 0}, {235, 75, 5}, {255, 160, 30}, {255, 225, 120}, {255, 250, 225}};
  return stops(kStops, heat);
}

}  // namespace virmeya::contentgen

// The drawing primitives of the light and nature overlays: a floating-point canvas in picture units
// (the height is 1, the width the aspect ratio) so one description draws the same design at the
// Full and the Small size, with soft discs and glows, streaks, rays, fractal noise and gradients.
// Wide, soft shapes go to a quarter-resolution layer that is enlarged at the end (a glow 300 pixels
// wide has no detail a full-size pass would show); small, sharp ones to the full-resolution layer.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/contentgen/contentgen.h"

namespace virmeya::contentgen {

inline constexpr double kPi = 3.14159265358979323846;

// A small deterministic generator for placing particles.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
  double uniform() {  // [0, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return (state_ >> 8) * (1.0 / 16777216.0);
  }
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  // Roughly normal, mean 0, deviation 1.
  double normal() { return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508; }

 private:
  std::uint32_t state_;
};

// Smooth value noise in [0, 1] and its fractal sum (octaves halving in size), periodic in nothing.
double valueNoise(double x, double y, std::uint32_t seed);
double fractalNoise(double x, double y, int octaves, std::uint32_t seed, double gain = 0.5);
// Fractal noise folded into ridges (1 at the creases): veins of lightning glow, water caustics.
double ridgedNoise(double x, double y, int octaves, std::uint32_t seed);

class Canvas {
 public:
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  double aspect() const { return static_cast<double>(width_) / height_; }

  // Every pixel of both layers set so the result is `c` (the soft layer carries it).
  void fill(Rgb c);

  // Adds colour · profile(d / radius) around (x, y), profile a Gaussian exp(−2.5·t²) that has faded
  // to nothing at t = 1.5. The workhorse: lamps, halos, bokeh seen out of focus, the moon's halo.
  void glow(double x, double y, double radius, Rgb colour);
  // Adds a disc of the colour with an edge `soft` wide (in units), flat inside: a bokeh ball, the
  // moon, a window pane of light. ring > 0 brightens the rim as a lens does.
  void disc(double x, double y, double radius, double soft, Rgb colour, double ring = 0.0);
  // Adds a segment from (x0, y0) to (x1, y1) with a Gaussian cross-section `width` wide; the colour
  // fades from `from` to `to` of its strength along it. Rain, sparks, lightning, stars' spikes.
  void streak(double x0, double y0, double x1, double y1, double width, Rgb colour, double from = 1.0,
              double to = 1.0);

  // Adds f(x, y) to the full-resolution layer over the box [x0, x1] × [y0, y1] (units): a shape that
  // needs a crisp outline, as the moon's.
  void paintBox(double x0, double y0, double x1, double y1, const std::function<Rgb(double x, double y)>& f);

  // Sets every pixel of the soft layer from a function of the position (x, y) in units and the
  // pixel's current colour. For fields that cover the picture: noise, rays, gradients.
  void shade(const std::function<Rgb(double x, double y, Rgb current)>& f);

  // The picture: soft layer enlarged plus sharp layer, clamped, with a whisper of grain that
  // stays away from the `neutral` level (a flat neutral area must stay exactly neutral).
  Bitmap picture(std::uint32_t seed, double neutral) const;

 private:
  struct Layer {
    int width = 0, height = 0;
    double scale = 1;  // pixels per unit
    std::vector<float> rgb;
    float* at(int x, int y) { return rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x); }
  };
  Layer& layerFor(double radiusPixels);

  int width_, height_;
  Layer sharp_, soft_;
};

// One overlay set: `count` designs, each drawn on a canvas of either size, written as
// Data/Full/<kind>/<i>.jpg and Data/Small/<kind>/<i>.jpg. The designs are drawn side by side.
void drawOverlaySet(Output& out, const std::string& kind, int count, double neutral,
                    const std::function<void(Canvas& canvas, int index)>& design);

// ---- helpers the sets share

// The stops of a fire: black, deep red, orange, yellow, white, as heat 0..1.
Rgb fireColour(double heat);
// The length of (x, y): the plain square root, several times cheaper than std::hypot, whose care for
// overflow these small distances never need.
inline double length(double x, double y) { return std::sqrt(x * x + y * y); }
// A colour scaled by a factor.
inline Rgb scaled(Rgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }
inline Rgb plus(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

}  // namespace virmeya::contentgen

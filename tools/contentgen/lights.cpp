// "Lights" and "SpecLights": light falling on the photo. Only the red is read (the light added, or
// the weight of the brightened copy), so the pictures are grey: black leaves the photo as it is,
// white lights it fully. Ordinary lights are sun rays, window light and bokeh; special lights are
// the stage, a disco ball, stained glass, water and lasers.
#include "tools/contentgen/light_canvas.h"

#include <vector>

namespace virmeya::contentgen {

namespace {

// Rays fanning out of (x, y): `count` beams of varying width and strength modulated by noise, fading
// with distance `reach`.
void rays(Canvas& c, double x, double y, double reach, double strength, std::uint32_t seed, double sharpness = 3.0,
          double count = 11.0) {
  c.shade([=](double px, double py, Rgb cur) {
    const double ang = std::atan2(py - y, px - x);
    const double d = length(px - x, py - y);
    const double beams = std::pow(fractalNoise(ang * count / kPi * 2.0 + 50, 3.3, 3, seed), sharpness) * 2.2;
    return plus(cur, greyRgb(strength * clamp01(beams) * std::exp(-d / reach)));
  });
}

// A window's light thrown on a wall: a grid of panes skewed by the sun's angle, edges softened.
void windowLight(Canvas& c, double x0, double y0, double paneW, double paneH, int cols, int rows, double skew,
                 double bar, double strength) {
  c.shade([=](double px, double py, Rgb cur) {
    const double ly = (py - y0) / (rows * paneH + (rows - 1) * bar);
    const double lx = (px - x0 - skew * (py - y0)) / (cols * paneW + (cols - 1) * bar);
    if (lx < -0.1 || lx > 1.1 || ly < -0.1 || ly > 1.1) return cur;
    const double gx = std::fmod((px - x0 - skew * (py - y0)) + 10 * (paneW + bar), paneW + bar);
    const double gy = std::fmod((py - y0) + 10 * (paneH + bar), paneH + bar);
    const double inPane = smoothstep(0.0, 0.012, gx) * smoothstep(paneW, paneW - 0.012, gx) *
                          smoothstep(0.0, 0.012, gy) * smoothstep(paneH, paneH - 0.012, gy);
    const double inside = smoothstep(-0.02, 0.02, lx) * smoothstep(1.02, 0.98, lx) * smoothstep(-0.02, 0.02, ly) *
                          smoothstep(1.02, 0.98, ly);
    return plus(cur, greyRgb(strength * inPane * inside));
  });
}

void bokeh(Canvas& c, std::uint32_t seed, int count, double rMin, double rMax, double y0, double y1, double lo,
           double hi) {
  Dice dice(seed);
  for (int i = 0; i < count; ++i) {
    const double r = dice.range(rMin, rMax);
    c.disc(dice.range(0, c.aspect()), dice.range(y0, y1), r, r * 0.12, greyRgb(dice.range(lo, hi)), 0.4);
  }
}

void ordinary(Canvas& c, int index) {
  const double a = c.aspect();
  c.fill(greyRgb(0));
  switch (index) {
    case 0:  // sun rays from the top left corner
      rays(c, -0.05, -0.05, 1.0, 235, 101);
      c.glow(0.0, 0.0, 0.4, greyRgb(220));
      break;
    case 1:  // rays through the clouds, from above the middle
      rays(c, a / 2, -0.25, 1.0, 240, 102, 3.0, 16);
      c.glow(a / 2, -0.1, 0.45, greyRgb(130));
      break;
    case 2:  // the sun at the top right, and the flare of the lens across the picture
      c.glow(a - 0.15, 0.12, 0.5, greyRgb(240));
      c.glow(a - 0.15, 0.12, 0.1, greyRgb(200));
      for (int k = 1; k <= 5; ++k) {
        const double t = k * 0.28, x = a - 0.15 - (a - 0.3) * t * 0.9, y = 0.12 + 0.76 * t * 0.9;
        c.disc(x, y, 0.025 + 0.02 * (k % 3), 0.012, greyRgb(95 + 20 * (k % 2)), 0.6);
      }
      break;
    case 3:  // sunlight through a window onto the wall on the right
      windowLight(c, a * 0.45, 0.12, 0.14, 0.2, 2, 2, 0.35, 0.025, 220);
      c.glow(a * 0.65, 0.4, 0.5, greyRgb(40));
      break;
    case 4:  // light through the blinds, slanting from the left
      c.shade([=](double x, double y, Rgb) {
        const double stripe = smoothstep(0.25, 0.55, 0.5 + 0.5 * std::sin((y - 0.45 * x) * 55.0));
        const double pool = std::exp(-std::pow((x - 0.5) / 0.7, 2) - std::pow((y - 0.5) / 0.55, 2));
        return greyRgb(215 * stripe * pool);
      });
      break;
    case 5:  // bokeh: soft balls of light out of focus
      bokeh(c, 105, 34, 0.03, 0.09, 0.0, 1.0, 110, 210);
      break;
    case 6:  // fairy lights along the bottom, out of focus
      bokeh(c, 106, 70, 0.014, 0.038, 0.6, 1.0, 140, 235);
      c.glow(a / 2, 1.0, 0.4, greyRgb(60));
      break;
    case 7:  // a soft light from above
      c.glow(a / 2, -0.1, 0.95, greyRgb(255));
      c.glow(a / 2, 0.0, 0.4, greyRgb(110));
      break;
    case 8:  // side light from the left
      c.shade([](double x, double y, Rgb) {
        return greyRgb(250 * std::exp(-x * 1.4) * (0.8 + 0.2 * std::sin(y * kPi)));
      });
      break;
    case 9:  // a warm light leak in the corner
      c.glow(a, 1.0, 0.85, greyRgb(250));
      c.glow(a - 0.1, 0.9, 0.3, greyRgb(140));
      break;
    case 10:  // a pool of light in the middle
      c.glow(a / 2, 0.5, 0.6, greyRgb(215));
      c.glow(a / 2, 0.5, 0.2, greyRgb(70));
      break;
    case 11:  // low sun rays from the bottom left
      rays(c, -0.1, 1.05, 1.2, 240, 111, 3.0, 9);
      c.glow(-0.05, 1.0, 0.4, greyRgb(220));
      break;
    case 12: {  // dappled light through leaves: round flecks of sun where the canopy is thin
      const auto canopy = [](double x, double y) { return fractalNoise(x * 2.0, y * 2.0, 3, 114); };
      c.shade([=](double x, double y, Rgb) { return greyRgb(55 * smoothstep(0.45, 0.7, canopy(x, y))); });
      Dice dice(112);
      for (int i = 0; i < 500; ++i) {
        const double x = dice.range(0, a), y = dice.range(0, 1), r = dice.range(0.006, 0.024);
        const double b = dice.range(170, 245);
        if (canopy(x, y) > dice.range(0.3, 0.6)) c.disc(x, y, r, r * 0.45, greyRgb(b));
      }
      break;
    }
    case 13:  // a morning haze rising from the ground
      c.shade([](double x, double y, Rgb) {
        return greyRgb(220 * smoothstep(0.3, 1.0, y) * (0.8 + 0.2 * fractalNoise(x * 3, y * 3, 4, 113)));
      });
      break;
  }
}

// A leaded window: cells of a jittered grid filled with glass of different densities.
double stainedGlass(double x, double y, double size, std::uint32_t seed) {
  const double gx = x / size, gy = y / size;
  const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
  double best = 1e9, second = 1e9, shade = 0;
  for (int oy = -1; oy <= 1; ++oy) {
    for (int ox = -1; ox <= 1; ++ox) {
      const int cx = ix + ox, cy = iy + oy;
      const double px = cx + valueNoise(cx * 3.1, cy * 1.7, seed), py = cy + valueNoise(cx * 2.3, cy * 4.1, seed + 1);
      const double d = length(gx - px, gy - py);
      if (d < best) {
        second = best;
        best = d;
        shade = valueNoise(cx * 5.7, cy * 3.9, seed + 2);
      } else if (d < second) {
        second = d;
      }
    }
  }
  const double lead = smoothstep(0.03, 0.09, second - best);  // dark lead between the panes
  return lead * (0.35 + 0.65 * shade);
}

void special(Canvas& c, int index) {
  const double a = c.aspect();
  c.fill(greyRgb(0));
  switch (index) {
    case 0:  // stage lights: three cones from the rig
      c.shade([=](double x, double y, Rgb) {
        double v = 0;
        for (int k = 0; k < 3; ++k) {
          const double sx = 0.25 + k * (a - 0.5) / 2;
          const double w = 0.05 + 0.17 * y;
          v += std::exp(-std::pow((x - sx) / w, 4)) * (0.6 + 0.4 * y);
        }
        return greyRgb(245 * clamp01(v));
      });
      break;
    case 1: {  // a disco ball and the spots it scatters
      Dice dice(201);
      for (int i = 0; i < 220; ++i) {
        c.glow(dice.range(0, a), dice.range(0.05, 1.0), dice.range(0.008, 0.02), greyRgb(dice.range(170, 255)));
      }
      c.disc(a / 2, 0.09, 0.07, 0.01, greyRgb(150));
      c.glow(a / 2, 0.09, 0.2, greyRgb(70));
      break;
    }
    case 2:  // a stained-glass window thrown on the wall
      c.shade([=](double x, double y, Rgb) {
        const double ux = (x - a / 2) / 0.38, uy = (y - 0.58) / 0.42;
        const double arch = uy < -0.45 ? length(ux, (uy + 0.45) / 0.55) : std::abs(ux);
        const double inside = smoothstep(1.02, 0.96, arch) * smoothstep(1.02, 0.96, uy);
        return greyRgb(225 * inside * stainedGlass(x, y, 0.07, 202));
      });
      break;
    case 3:  // a rose window: the light of a round window of many panes
      c.shade([=](double x, double y, Rgb) {
        const double dx = x - a / 2, dy = y - 0.48, r = length(dx, dy) / 0.42;
        const double ang = std::atan2(dy, dx);
        const double spokes = smoothstep(0.08, 0.2, std::abs(std::sin(ang * 6)));
        const double rings = smoothstep(0.04, 0.1, std::abs(std::sin(r * kPi * 3)));
        const double glass = 0.4 + 0.6 * valueNoise(std::floor(ang * 12 / kPi) * 1.3, std::floor(r * 3) * 2.1, 203);
        return greyRgb(230 * smoothstep(1.0, 0.96, r) * (r < 0.18 ? 1.0 : spokes * rings * glass));
      });
      break;
    case 4:  // concert beams fanning up from the stage
      c.shade([=](double x, double y, Rgb) {
        double v = 0;
        for (int k = 0; k < 7; ++k) {
          const double dir = -kPi / 2 + (k - 3) * 0.24;
          const double ang = std::atan2(y - 1.05, x - a / 2);
          v += std::exp(-std::pow((ang - dir) / 0.05, 2)) * (0.6 + 0.4 * y);
        }
        return greyRgb(245 * clamp01(v));
      });
      break;
    case 5: {  // laser lines from one point
      Dice dice(205);
      for (int i = 0; i < 16; ++i) {
        const double t = -kPi / 2 + dice.range(-1.1, 1.1);
        c.streak(a / 2, 1.02, a / 2 + 2 * std::cos(t), 1.02 + 2 * std::sin(t), 0.005, greyRgb(245), 1.0, 0.4);
        c.streak(a / 2, 1.02, a / 2 + 2 * std::cos(t), 1.02 + 2 * std::sin(t), 0.03, greyRgb(70), 1.0, 0.15);
      }
      break;
    }
    case 6:  // a spotlight's cone and its pool on the floor
      c.shade([=](double x, double y, Rgb) {
        const double w = 0.04 + 0.28 * y;
        const double cone = std::exp(-std::pow((x - a / 2) / w, 4)) * 0.8;
        const double pool = std::exp(-std::pow((x - a / 2) / 0.33, 2) - std::pow((y - 0.88) / 0.08, 2));
        return greyRgb(230 * clamp01(cone + pool));
      });
      break;
    case 7:  // light through a grille in diagonal stripes
      c.shade([=](double x, double y, Rgb) {
        const double stripe = smoothstep(-0.2, 0.2, std::sin((x + 0.6 * y) * 40.0));
        const double pool = std::exp(-std::pow((x - a / 2) / 0.6, 2) - std::pow((y - 0.5) / 0.5, 2));
        return greyRgb(245 * stripe * pool);
      });
      break;
    case 8:  // light through rippling water
      c.shade([](double x, double y, Rgb) {
        const double n = ridgedNoise(x * 5.0, y * 5.0, 4, 208);
        return greyRgb(230 * std::pow(n, 5.0));
      });
      break;
    case 9: {  // sparkles: little four-pointed stars
      Dice dice(209);
      for (int i = 0; i < 45; ++i) {
        const double x = dice.range(0, a), y = dice.range(0, 1), len = dice.range(0.02, 0.06);
        const double b = dice.range(150, 240);
        c.glow(x, y, len * 0.12, greyRgb(b));
        c.streak(x - len, y, x, y, len * 0.06, greyRgb(b), 0.0, 1.0);
        c.streak(x, y, x + len, y, len * 0.06, greyRgb(b), 1.0, 0.0);
        c.streak(x, y - len, x, y, len * 0.06, greyRgb(b), 0.0, 1.0);
        c.streak(x, y, x, y + len, len * 0.06, greyRgb(b), 1.0, 0.0);
      }
      break;
    }
    case 10:  // rays through a barred window
      c.shade([=](double x, double y, Rgb) {
        const double sx = x - 0.55 * y;  // the rays slant down to the right
        const double bars = smoothstep(0.1, 0.25, std::abs(std::sin(sx * 18.0)));
        const double shaft = std::exp(-std::pow((sx - 0.15) / 0.38, 2)) * smoothstep(-0.05, 0.35, y);
        return greyRgb(245 * bars * shaft);
      });
      break;
    case 11: {  // a turning mirror ball: its spots drawn out into arcs
      Dice dice(211);
      for (int i = 0; i < 120; ++i) {
        const double x = dice.range(0, a), y = dice.range(0.05, 1.0), r = length(x - a / 2, y + 0.3);
        const double t = std::atan2(y + 0.3, x - a / 2), len = 0.08 / r;
        c.streak(a / 2 + r * std::cos(t), -0.3 + r * std::sin(t), a / 2 + r * std::cos(t + len),
                 -0.3 + r * std::sin(t + len), 0.014, greyRgb(dice.range(170, 250)), 0.2, 1.0);
      }
      break;
    }
    case 12:  // a band of light split by a prism
      c.shade([=](double x, double y, Rgb) {
        const double across = (y - 0.3 - 0.35 * x / a);
        const double band = std::exp(-std::pow(across / 0.12, 2)) * (0.7 + 0.3 * std::sin(across * 45.0));
        return greyRgb(250 * clamp01(band) * smoothstep(0.0, 0.3, x));
      });
      break;
    case 13:  // neon tubes in loops
      for (int s = 0; s < 60; ++s) {
        const double t0 = s / 60.0 * 2 * kPi, t1 = (s + 1) / 60.0 * 2 * kPi;
        auto pt = [&](double t) { return std::pair{a / 2 + 0.45 * std::sin(t), 0.5 + 0.3 * std::sin(2 * t)}; };
        const auto [x0, y0] = pt(t0);
        const auto [x1, y1] = pt(t1);
        c.streak(x0, y0, x1, y1, 0.011, greyRgb(245));
        c.streak(x0, y0, x1, y1, 0.07, greyRgb(70));
      }
      break;
  }
}

}  // namespace

void drawLights(Output& out) { drawOverlaySet(out, "Lights", 14, 0.0, ordinary); }
void drawSpecLights(Output& out) { drawOverlaySet(out, "SpecLights", 14, 0.0, special); }

}  // namespace virmeya::contentgen

// "Night": the glows and halos of a city at night. Only the red is read (one offset for all three
// channels), so the pictures are grey: below 180 the photo darkens into night, above it lamps,
// windows and trails of light glow.
#include "tools/contentgen/light_canvas.h"

namespace virmeya::contentgen {

namespace {

constexpr double kNeutral = 180.0;

// The night itself: darker towards the top (the sky) and the corners.
void night(Canvas& c, double level, double sky = 18.0, double corners = 20.0) {
  const double a = c.aspect();
  c.fill(greyRgb(level));
  c.shade([=](double x, double y, Rgb) {
    const double dx = x / a - 0.5, dy = y - 0.5;
    const double v = level - sky * (1.0 - y) - corners * (dx * dx + dy * dy) * 2.4;
    return greyRgb(v);
  });
}

// A lamp: a wide faint halo, a closer bright one and a small hot core.
void lamp(Canvas& c, double x, double y, double size, double strength = 1.0) {
  c.glow(x, y, size * 4.5, greyRgb(60 * strength));
  c.glow(x, y, size * 1.6, greyRgb(100 * strength));
  c.glow(x, y, size * 0.5, greyRgb(150 * strength));
}

// Lamps with the four-pointed star a camera's aperture draws around bright points.
void starLamp(Canvas& c, double x, double y, double size) {
  lamp(c, x, y, size);
  for (int k = 0; k < 4; ++k) {
    const double t = k * kPi / 4 + kPi / 8;
    const double len = size * 9;
    c.streak(x, y, x + len * std::cos(t), y + len * std::sin(t), size * 0.35, greyRgb(110), 1.0, 0.0);
    c.streak(x, y, x - len * std::cos(t), y - len * std::sin(t), size * 0.35, greyRgb(110), 1.0, 0.0);
  }
}

void design(Canvas& c, int index) {
  const double a = c.aspect();
  Dice dice(static_cast<std::uint32_t>(1000 + index));
  switch (index) {
    case 0:  // one great warm halo in the middle of the night
      night(c, 80);
      c.glow(a / 2, 0.45, 0.45, greyRgb(70));
      lamp(c, a / 2, 0.45, 0.05, 1.1);
      break;
    case 1:  // a row of street lamps fading into the distance
      night(c, 78);
      for (int i = 0; i < 6; ++i) {
        const double t = i / 5.0;
        lamp(c, 0.12 + t * (a - 0.3), 0.22 + 0.16 * t, 0.045 * (1.0 - 0.55 * t));
      }
      break;
    case 2:  // the lights of a city below the horizon
      night(c, 72, 30);
      c.glow(a / 2, 1.05, 0.5, greyRgb(60));
      for (int i = 0; i < 140; ++i) {
        const double y = 0.62 + 0.38 * std::pow(dice.uniform(), 0.7);
        c.glow(dice.range(0, a), y, dice.range(0.004, 0.012), greyRgb(dice.range(90, 175)));
      }
      break;
    case 3:  // city lights out of focus: soft round bokeh
      night(c, 86);
      for (int i = 0; i < 38; ++i) {
        const double r = dice.range(0.025, 0.085);
        c.disc(dice.range(0, a), dice.range(0, 1), r, r * 0.22, greyRgb(dice.range(35, 80)), 0.35);
      }
      break;
    case 4:  // a lamp in the top left corner, its light falling across
      night(c, 76);
      c.glow(0.1, 0.08, 0.8, greyRgb(70));
      lamp(c, 0.12, 0.1, 0.06, 1.2);
      break;
    case 5:  // two lamps at the sides
      night(c, 80);
      lamp(c, 0.18, 0.3, 0.05);
      lamp(c, a - 0.18, 0.3, 0.05);
      c.glow(0.18, 0.9, 0.3, greyRgb(35));
      c.glow(a - 0.18, 0.9, 0.3, greyRgb(35));
      break;
    case 6:  // the glow of the moon behind the top right
      night(c, 74, 10);
      c.glow(a - 0.22, 0.16, 0.55, greyRgb(75));
      c.glow(a - 0.22, 0.16, 0.09, greyRgb(120));
      break;
    case 7:  // evening: the middle stays as it is, the edges sink into the dark
      c.fill(greyRgb(kNeutral));
      c.shade([=](double x, double y, Rgb) {
        const double dx = (x / a - 0.5) * 1.2, dy = y - 0.5;
        return greyRgb(kNeutral - 130 * smoothstep(0.12, 0.75, std::sqrt(dx * dx + dy * dy) * 1.4));
      });
      break;
    case 8:  // lit windows of the houses opposite
      night(c, 74);
      for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 9; ++col) {
          if (dice.uniform() < 0.45) continue;
          const double x = 0.1 + col * (a - 0.2) / 8, y = 0.5 + row * 0.1;
          c.disc(x, y, 0.022, 0.012, greyRgb(dice.range(70, 120)));
          c.glow(x, y, 0.06, greyRgb(25));
        }
      }
      break;
    case 9:  // shop windows: a row of lit panes along the street
      night(c, 78);
      c.shade([=](double x, double y, Rgb cur) {
        const double cell = std::fmod(x + 10.0, 0.26);
        const double pane = smoothstep(0.02, 0.045, cell) * smoothstep(0.2, 0.175, cell) * smoothstep(0.6, 0.64, y) *
                            smoothstep(0.86, 0.82, y);
        const double spill = std::exp(-std::pow((y - 0.74) / 0.2, 2));
        return plus(cur, greyRgb(95 * pane + 40 * spill));
      });
      break;
    case 10:  // a garland of lanterns hung across the picture
      night(c, 80);
      for (int i = 0; i <= 16; ++i) {
        const double t = i / 16.0;
        lamp(c, 0.05 + t * (a - 0.1), 0.18 + 0.22 * 4 * t * (1 - t), 0.02);
      }
      break;
    case 11:  // a lamp in the fog: a halo ring around a bright core
      night(c, 82);
      c.disc(a / 2, 0.42, 0.2, 0.12, greyRgb(40), 1.2);
      lamp(c, a / 2, 0.42, 0.04);
      break;
    case 12:  // headlights coming down the road
      night(c, 76);
      for (int k = 0; k < 3; ++k) {
        const double y = 0.62 + 0.12 * k, x = 0.3 + 0.32 * k, s = 0.02 + 0.012 * k;
        lamp(c, x, y, s);
        lamp(c, x + 0.1 + 0.05 * k, y, s);
      }
      break;
    case 13:  // trails of passing cars in a long exposure, sweeping towards the horizon
      night(c, 76);
      for (int k = 0; k < 6; ++k) {
        const double vx = a * 0.7, vy = 0.52;               // where the road meets the horizon
        const double ex = -0.3 + 0.2 * k, ey = 1.05;        // where the trail leaves the picture
        const int steps = 28;
        for (int s = 0; s < steps; ++s) {
          const double t0 = static_cast<double>(s) / steps, t1 = static_cast<double>(s + 1) / steps;
          const auto at = [&](double t) {
            const double bend = 0.08 * t * (1 - t);
            return std::pair{vx + (ex - vx) * t, vy + (ey - vy) * t * t + bend};
          };
          const auto [x0, y0] = at(t0);
          const auto [x1, y1] = at(t1);
          c.streak(x0, y0, x1, y1, 0.002 + 0.012 * t1, greyRgb(150), 0.3 + 0.7 * t0, 0.3 + 0.7 * t1);
          c.streak(x0, y0, x1, y1, 0.02 + 0.05 * t1, greyRgb(22), t0, t1);
        }
      }
      break;
    case 14:  // lamps with the star of a small aperture
      night(c, 80);
      starLamp(c, 0.35, 0.3, 0.02);
      starLamp(c, a - 0.3, 0.22, 0.016);
      starLamp(c, a / 2 + 0.05, 0.55, 0.012);
      break;
    case 15:  // a foggy night, the lamps drowned in mist
      night(c, 86);
      c.shade([=](double x, double y, Rgb cur) {
        return plus(cur, greyRgb(45 * fractalNoise(x * 3.0, y * 2.0, 5, 77) * (0.4 + 0.6 * y)));
      });
      lamp(c, 0.3, 0.35, 0.05, 0.8);
      lamp(c, a - 0.35, 0.3, 0.04, 0.7);
      break;
    case 16:  // a fire's glow from below
      night(c, 72, 25);
      c.glow(a / 2, 1.08, 0.6, greyRgb(120));
      c.glow(a / 2, 1.0, 0.25, greyRgb(60));
      break;
    case 17:  // a neon sign: a rounded frame and a ring glowing in the dark
      night(c, 78);
      {
        const auto tube = [&c](double x0, double y0, double x1, double y1) {
          c.streak(x0, y0, x1, y1, 0.007, greyRgb(165));
          c.streak(x0, y0, x1, y1, 0.06, greyRgb(28));
        };
        const double cx = a / 2, cy = 0.38, hw = 0.36, hh = 0.16, r = 0.05;
        const int steps = 48;
        for (int s = 0; s < steps; ++s) {  // the frame, its corners rounded
          const auto at = [&](int i) {
            const double t = 2 * kPi * i / steps;
            const double ct = std::cos(t), st = std::sin(t);
            const double px = cx + (hw - r) * (ct > 0 ? 1 : -1) * std::min(1.0, std::abs(ct) * 6) + r * ct;
            const double py = cy + (hh - r) * (st > 0 ? 1 : -1) * std::min(1.0, std::abs(st) * 6) + r * st;
            return std::pair{px, py};
          };
          const auto [x0, y0] = at(s);
          const auto [x1, y1] = at(s + 1);
          tube(x0, y0, x1, y1);
        }
        for (int s = 0; s < 24; ++s) {  // the ring inside it
          const double t0 = 2 * kPi * s / 24, t1 = 2 * kPi * (s + 1) / 24;
          tube(cx + 0.08 * std::cos(t0), cy + 0.08 * std::sin(t0), cx + 0.08 * std::cos(t1), cy + 0.08 * std::sin(t1));
        }
        c.glow(cx, 0.9, 0.35, greyRgb(30));  // its light on the wet street
      }
      break;
  }
}

}  // namespace

void drawNightGlows(Output& out) { drawOverlaySet(out, "Night", 18, kNeutral, design); }

}  // namespace virmeya::contentgen

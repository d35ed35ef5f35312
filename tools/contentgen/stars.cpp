// "Stars": the moon and the stars over a night sky. Each channel takes its own offset from 180: a
// deep blue sky below 180 (red darkened most), the moon and stars above it.
#include "tools/contentgen/light_canvas.h"

namespace virmeya::contentgen {

namespace {

constexpr double kNeutral = 180.0;
const Rgb kMoonLight{255, 250, 228};

// The night sky: deep blue at the top, lighter towards the horizon.
void sky(Canvas& c, double horizonLift = 1.0) {
  c.fill(greyRgb(0));
  c.shade([=](double, double y, Rgb) {
    const Rgb top{40, 58, 110}, low{80, 96, 138};
    return mix(top, low, clamp01(y * horizonLift));
  });
}

// Stars: many faint ones, fewer bright ones with a small halo, a few slightly coloured.
void stars(Canvas& c, std::uint32_t seed, int count, double y0 = 0.0, double y1 = 1.0) {
  Dice dice(seed);
  const double a = c.aspect();
  for (int i = 0; i < count; ++i) {
    const double x = dice.range(0, a), y = dice.range(y0, y1);
    const double m = std::pow(dice.uniform(), 3.0);  // most are faint
    const double tint = dice.uniform();
    const Rgb colour = tint < 0.15 ? Rgb{255, 215, 170} : tint > 0.85 ? Rgb{190, 215, 255} : Rgb{245, 245, 255};
    c.glow(x, y, 0.0009 + 0.0018 * m, scaled(colour, 0.55 + 0.9 * m));
    if (m > 0.6) c.glow(x, y, 0.008, scaled(colour, 0.12));
  }
}

// The moon's face: grey seas of fractal noise on a bright disc with a crisp edge; `phase` shades a
// crescent (0 full, towards 1 thinner) from the side `lit` (+1 the right, −1 the left).
void moon(Canvas& c, double x, double y, double r, double phase = 0.0, double lit = 1.0) {
  c.glow(x, y, r * 4.5, scaled(kMoonLight, phase > 0 ? 0.08 : 0.16));
  c.glow(x, y, r * 1.8, scaled(kMoonLight, phase > 0 ? 0.1 : 0.22));
  const double edge = std::max(r * 0.02, 1.2 / c.height());
  c.paintBox(x - r - edge, y - r - edge, x + r + edge, y + r + edge, [=](double px, double py) {
    const double d = length(px - x, py - y);
    double inside = smoothstep(r + edge, r - edge, d);
    if (phase > 0) {
      // The shadow is a disc of the same size moved towards the unlit side.
      const double sx = x - lit * r * 2.0 * phase;
      inside *= smoothstep(r - edge * 3, r + edge * 3, length(px - sx, py - y));
    }
    if (inside <= 0) return Rgb{};
    const double seas = fractalNoise((px - x) / r * 2.2 + 5, (py - y) / r * 2.2 + 5, 4, 91);
    const double k = 0.82 - 0.22 * smoothstep(0.45, 0.7, seas);
    return scaled(kMoonLight, inside * k);
  });
}

void design(Canvas& c, int index) {
  const double a = c.aspect();
  switch (index) {
    case 0:  // a full moon high on the right
      sky(c);
      stars(c, 1, 160);
      moon(c, a - 0.3, 0.22, 0.075);
      break;
    case 1:  // a crescent on the left
      sky(c);
      stars(c, 2, 200);
      moon(c, 0.3, 0.2, 0.065, 0.35, -1.0);
      break;
    case 2:  // a sky full of stars
      sky(c, 0.8);
      stars(c, 3, 900);
      break;
    case 3:  // the milky way across the sky
      sky(c, 0.8);
      c.shade([=](double x, double y, Rgb cur) {
        const double along = (x * 0.55 + y * 0.84), across = (x * 0.84 - y * 0.55) - 0.32;
        const double band = std::exp(-across * across / 0.03) *
                            (0.5 + 0.8 * fractalNoise(along * 5, across * 9, 5, 55));
        const double dust = 0.55 + 0.45 * smoothstep(0.3, 0.5, fractalNoise(x * 14, y * 14, 3, 56));
        return plus(cur, scaled(Rgb{95, 90, 85}, clamp01(band) * dust));
      });
      {
        Dice dice(4);
        for (int i = 0; i < 1400; ++i) {  // crowded along the band
          const double along = dice.range(-0.2, 1.8), across = 0.32 + dice.normal() * 0.1;
          const double x = along * 0.55 + across * 0.84, y = along * 0.84 - across * 0.55;
          c.glow(x, y, 0.0008 + 0.001 * dice.uniform(), greyRgb(dice.range(80, 190)));
        }
      }
      stars(c, 5, 300);
      break;
    case 4:  // the moon low over the horizon, its path on the water
      sky(c, 1.2);
      stars(c, 6, 120, 0.0, 0.5);
      moon(c, a / 2, 0.34, 0.08);
      c.glow(a / 2, 0.75, 0.22, scaled(kMoonLight, 0.12));
      {
        Dice dice(61);  // glitter on the water under the moon, spreading towards the viewer
        for (int i = 0; i < 260; ++i) {
          const double t = std::sqrt(dice.uniform()), y = 0.6 + 0.4 * t;
          const double x = a / 2 + dice.normal() * (0.015 + 0.09 * t), len = 0.004 + 0.03 * t * dice.uniform();
          c.streak(x - len, y, x + len, y, 0.0015 + 0.002 * t, scaled(kMoonLight, dice.range(0.25, 0.7)));
        }
      }
      break;
    case 5:  // a half moon among the stars
      sky(c);
      stars(c, 7, 260);
      moon(c, a - 0.4, 0.3, 0.07, 0.5, 1.0);
      break;
    case 6:  // the moon behind thin clouds
      sky(c);
      stars(c, 8, 80);
      c.shade([=](double x, double y, Rgb cur) {
        const double cloud = smoothstep(0.45, 0.75, fractalNoise(x * 2.5, y * 4.0, 5, 19));
        const double lit = std::exp(-length(x - 0.45, y - 0.3) * 3.0);
        return mix(cur, mix(Rgb{70, 80, 105}, Rgb{200, 200, 200}, lit), cloud * 0.8);
      });
      moon(c, 0.45, 0.3, 0.07);
      break;
    case 7:  // stars and a shooting star
      sky(c);
      stars(c, 9, 450);
      c.streak(0.25, 0.12, 0.75, 0.36, 0.004, Rgb{240, 245, 255}, 0.0, 1.0);
      c.glow(0.75, 0.36, 0.006, greyRgb(200));
      break;
    case 8:  // star trails around the pole
      sky(c);
      {
        Dice dice(10);
        const double px = a * 0.7, py = 0.1;
        for (int i = 0; i < 170; ++i) {
          const double r = 0.03 + 1.3 * std::sqrt(dice.uniform());
          const double start = dice.range(0, 2 * kPi), length = 0.35;
          const double b = dice.range(50, 170);
          const int steps = 10;
          for (int s = 0; s < steps; ++s) {
            const double t0 = start + length * s / steps, t1 = start + length * (s + 1) / steps;
            c.streak(px + r * std::cos(t0), py + r * std::sin(t0), px + r * std::cos(t1), py + r * std::sin(t1),
                     0.0016, greyRgb(b));
          }
        }
      }
      break;
    case 9:  // a great moon over everything
      sky(c);
      stars(c, 11, 120);
      moon(c, a / 2, 0.42, 0.2);
      break;
    case 10:  // twilight: the last light over the horizon, the evening star and a thin moon
      c.fill(greyRgb(0));
      c.shade([](double, double y, Rgb) {
        static const Rgb kSky[] = {{38, 52, 105}, {70, 80, 135}, {150, 120, 150}, {230, 170, 140}};
        return stops(kSky, y);
      });
      stars(c, 12, 60, 0.0, 0.35);
      c.glow(0.35, 0.3, 0.004, greyRgb(255));
      c.glow(0.35, 0.3, 0.02, greyRgb(40));
      moon(c, a - 0.35, 0.22, 0.05, 0.7, -1.0);
      break;
    case 11:  // bright stars with the spikes of a telescope
      sky(c);
      stars(c, 13, 300);
      {
        Dice dice(14);
        for (int i = 0; i < 9; ++i) {
          const double x = dice.range(0.1, a - 0.1), y = dice.range(0.05, 0.7), len = dice.range(0.03, 0.07);
          c.glow(x, y, 0.004, greyRgb(230));
          c.glow(x, y, 0.02, greyRgb(50));
          c.streak(x - len, y, x, y, 0.002, greyRgb(160), 0.0, 1.0);
          c.streak(x, y, x + len, y, 0.002, greyRgb(160), 1.0, 0.0);
          c.streak(x, y - len, x, y, 0.002, greyRgb(160), 0.0, 1.0);
          c.streak(x, y, x, y + len, 0.002, greyRgb(160), 1.0, 0.0);
        }
      }
      break;
  }
}

}  // namespace

void drawStars(Output& out) { drawOverlaySet(out, "Stars", 12, kNeutral, design); }

}  // namespace virmeya::contentgen

// "Atmos" and "FireLight": rain, snow, fog and clouds; flames, lightning, sparks and fireworks.
// Both are laid over the photo by the screen operation, so black leaves the photo as it is and
// every colour only lightens it.
#include "tools/contentgen/light_canvas.h"

namespace virmeya::contentgen {

namespace {

// Rain: thin streaks at an angle (degrees from the vertical), their brightness by depth.
void rain(Canvas& c, std::uint32_t seed, int count, double angle, double length, double brightness) {
  Dice dice(seed);
  const double a = c.aspect(), t = angle * kPi / 180.0;
  for (int i = 0; i < count; ++i) {
    const double depth = dice.uniform();
    const double len = length * (0.5 + depth), x = dice.range(-0.2, a + 0.2), y = dice.range(-0.1, 1.05);
    c.streak(x, y, x + len * std::sin(t), y + len * std::cos(t), 0.0015 + 0.0018 * depth,
             scaled(Rgb{215, 222, 235}, brightness * (0.5 + 0.7 * depth)), 0.3, 1.0);
  }
}

// Snow: flakes near the lens large, soft and dim; far ones small and crisp.
void snow(Canvas& c, std::uint32_t seed, int count, double size, double brightness, double drift = 0.0) {
  Dice dice(seed);
  const double a = c.aspect();
  for (int i = 0; i < count; ++i) {
    const double depth = std::pow(dice.uniform(), 2.0);
    const double r = size * (0.4 + 2.6 * depth), x = dice.range(0, a), y = dice.range(0, 1);
    const Rgb white = scaled(Rgb{245, 248, 255}, brightness * (0.9 - 0.35 * depth));
    if (drift > 0) {
      c.streak(x, y, x + drift * 0.3, y + drift, r * 1.2, scaled(white, 0.8), 0.2, 1.0);
    } else if (depth > 0.5) {
      c.disc(x, y, r, r * 0.7, white);
    } else {
      c.glow(x, y, r, white);
    }
  }
}

// Fog or cloud: fractal noise shaped by a vertical profile.
void haze(Canvas& c, std::uint32_t seed, double scale, double low, double high, double density, Rgb colour,
          double contrast = 1.0) {
  c.shade([=](double x, double y, Rgb cur) {
    const double n = fractalNoise(x * scale, y * scale * 1.6, 6, seed);
    const double profile = smoothstep(low, high, y);
    const double v = clamp01(profile * density * (0.55 + contrast * (n - 0.5) * 1.6));
    return plus(cur, scaled(colour, v));
  });
}

// Clouds: billows of noise above a threshold, lit from above (brighter where the cloud thins towards
// the sky), fading out towards `bottom`.
void clouds(Canvas& c, std::uint32_t seed, double bottom, double cover, double brightness) {
  c.shade([=](double x, double y, Rgb cur) {
    const auto density = [=](double px, double py) {
      const double n = fractalNoise(px * 2.0, py * 3.2, 6, seed);
      const double fade = std::exp(-std::pow(std::max(0.0, py - bottom + 0.3) / 0.22, 2));
      return smoothstep(1.0 - cover, 1.0 - cover + 0.3, n) * fade;
    };
    const double d = density(x, y);
    if (d <= 0) return cur;
    const double lit = clamp01(0.6 + 2.5 * (d - density(x, y - 0.04)));
    return plus(cur, scaled(Rgb{225, 228, 235}, brightness * d * lit));
  });
}

void weather(Canvas& c, int index) {
  c.fill(greyRgb(0));
  switch (index) {
    case 0: rain(c, 301, 900, 8, 0.05, 0.7); break;  // light rain
    case 1:  // a downpour
      haze(c, 302, 2.0, -0.2, 1.0, 0.25, Rgb{150, 158, 170});
      rain(c, 303, 2200, 10, 0.08, 0.6);
      break;
    case 2: rain(c, 304, 1400, 28, 0.07, 0.55); break;  // rain driven by the wind
    case 3: snow(c, 305, 420, 0.004, 0.8); break;        // gently falling snow
    case 4:  // a snowstorm
      haze(c, 306, 2.5, -0.3, 1.0, 0.3, Rgb{200, 205, 215});
      snow(c, 307, 900, 0.0035, 0.85, 0.03);
      break;
    case 5: snow(c, 308, 90, 0.012, 0.7); break;  // big flakes close to the lens
    case 6: haze(c, 309, 2.5, 0.25, 1.0, 0.85, Rgb{215, 215, 210}); break;  // morning fog on the ground
    case 7: haze(c, 310, 1.8, -1.0, 1.0, 0.75, Rgb{215, 217, 220}, 0.6); break;  // fog everywhere
    case 8:  // drifting mist in bands
      c.shade([](double x, double y, Rgb) {
        const double n = fractalNoise(x * 1.5, y * 6.0, 6, 311);
        return scaled(Rgb{210, 212, 215}, 0.75 * smoothstep(0.35, 0.85, n));
      });
      break;
    case 9: clouds(c, 312, 0.5, 0.55, 0.9); break;  // clouds in the sky
    case 10: clouds(c, 313, 0.75, 0.8, 0.75); break;  // heavy clouds
    case 11:  // rain in the mist
      haze(c, 314, 2.0, 0.2, 1.1, 0.6, Rgb{180, 185, 192});
      rain(c, 315, 1200, 12, 0.06, 0.5);
      break;
  }
}

// Flames rising from the bottom: heat from noise stretched upwards, tongues of varying height.
void flames(Canvas& c, std::uint32_t seed, double height, double x0, double x1, double strength = 1.0) {
  c.shade([=](double x, double y, Rgb cur) {
    const double rise = 1.0 - y;
    const double tongues = fractalNoise(x * 6.0, y * 1.3 + 3, 4, seed);
    const double turbulence = fractalNoise(x * 9.0, y * 5.0, 5, seed + 1);
    const double h = height * (0.35 + 1.0 * tongues) * smoothstep(x0 - 0.1, x0 + 0.15, x) * smoothstep(x1 + 0.1, x1 - 0.15, x);
    if (h <= 0) return cur;
    const double heat = clamp01(1.0 - rise / h + 0.45 * (turbulence - 0.5));
    return plus(cur, scaled(fireColour(std::pow(heat, 1.2)), strength));
  });
}

// A bolt of lightning: the path split in halves and pushed sideways, branches growing off it.
void bolt(Canvas& c, Dice& dice, double x0, double y0, double x1, double y1, double spread, int depth, double w,
          double strength) {
  if (depth == 0) {
    c.streak(x0, y0, x1, y1, w, scaled(Rgb{235, 240, 255}, strength));
    c.streak(x0, y0, x1, y1, w * 7, scaled(Rgb{120, 140, 255}, 0.35 * strength));
    return;
  }
  const double mx = (x0 + x1) / 2 + dice.normal() * spread, my = (y0 + y1) / 2 + dice.normal() * spread * 0.3;
  bolt(c, dice, x0, y0, mx, my, spread / 2, depth - 1, w, strength);
  bolt(c, dice, mx, my, x1, y1, spread / 2, depth - 1, w, strength);
  if (depth >= 3 && dice.uniform() < 0.45) {
    const double len = length(x1 - x0, y1 - y0) * dice.range(0.5, 0.9);
    const double ang = std::atan2(y1 - y0, x1 - x0) + dice.range(-0.9, 0.9);
    bolt(c, dice, mx, my, mx + len * std::cos(ang), my + len * std::sin(ang), spread / 2, depth - 2, w * 0.6,
         strength * 0.6);
  }
}

void sparks(Canvas& c, std::uint32_t seed, int count, double y0, double y1) {
  Dice dice(seed);
  const double a = c.aspect();
  for (int i = 0; i < count; ++i) {
    const double x = dice.range(0, a), y = dice.range(y0, y1), len = dice.range(0.01, 0.05);
    const double t = -kPi / 2 + dice.range(-0.5, 0.5);
    const Rgb colour = fireColour(dice.range(0.55, 0.95));
    c.streak(x, y, x + len * std::cos(t), y + len * std::sin(t), 0.005, colour, 0.1, 1.0);
    c.glow(x + len * std::cos(t), y + len * std::sin(t), 0.005, plus(colour, Rgb{40, 30, 10}));
  }
}

// A firework: stars flung out from a centre, drooping as they fall, each leaving a fading trail.
void firework(Canvas& c, Dice& dice, double x, double y, double r, Rgb colour) {
  c.glow(x, y, r * 1.1, scaled(colour, 0.4));
  c.glow(x, y, r * 0.25, plus(scaled(colour, 0.5), Rgb{90, 90, 90}));  // the flash of the burst
  const Rgb hot = plus(colour, Rgb{90, 90, 90});  // the stars burn whiter than their trails
  const Rgb halo = scaled(colour, 0.22);          // the smoke the trails light up
  const int n = 100;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * kPi * i / n + dice.range(-0.03, 0.03), rr = r * dice.range(0.75, 1.05);
    double px = x, py = y;
    const int steps = 6;
    for (int s = 1; s <= steps; ++s) {
      const double f = static_cast<double>(s) / steps;
      const double nx = x + rr * f * std::cos(t), ny = y + rr * f * std::sin(t) + 0.12 * r * f * f;
      c.streak(px, py, nx, ny, 0.0065, colour, 0.2 + 0.8 * (f - 1.0 / steps), 0.2 + 0.8 * f);
      c.streak(px, py, nx, ny, 0.02, halo, 0.2 + 0.8 * (f - 1.0 / steps), 0.2 + 0.8 * f);
      px = nx;
      py = ny;
    }
    c.glow(px, py, 0.011, hot);
  }
}

void fire(Canvas& c, int index) {
  const double a = c.aspect();
  c.fill(greyRgb(0));
  Dice dice(static_cast<std::uint32_t>(400 + index));
  switch (index) {
    case 0: flames(c, 401, 0.45, 0.0, a); break;  // flames along the bottom
    case 1:  // a bonfire in the middle
      c.glow(a / 2, 1.0, 0.6, Rgb{130, 45, 5});
      flames(c, 402, 0.75, a / 2 - 0.28, a / 2 + 0.28);
      sparks(c, 403, 60, 0.15, 0.6);
      break;
    case 2:  // the glow of a fire below the picture
      c.shade([=](double x, double y, Rgb) {
        const double d = length((x - a / 2) * 0.7, y - 1.25);
        return fireColour(clamp01(1.05 - d * 1.1) * 0.75);
      });
      break;
    case 3: bolt(c, dice, a * 0.55, -0.05, a * 0.45, 1.0, 0.18, 7, 0.003, 1.0); break;  // one bolt
    case 4:  // a branching bolt and the flash in the clouds
      c.glow(a * 0.35, 0.05, 0.5, Rgb{50, 55, 110});
      bolt(c, dice, a * 0.35, -0.05, a * 0.6, 1.0, 0.22, 8, 0.0035, 1.0);
      break;
    case 5:  // two strikes
      c.glow(a / 2, 0.0, 0.7, Rgb{40, 45, 95});
      bolt(c, dice, a * 0.25, -0.05, a * 0.2, 0.95, 0.15, 7, 0.0025, 0.9);
      bolt(c, dice, a * 0.75, -0.05, a * 0.85, 1.0, 0.17, 7, 0.003, 1.0);
      break;
    case 6:  // sparks rising from a fire below
      c.glow(a / 2, 1.05, 0.45, Rgb{140, 50, 5});
      sparks(c, 406, 260, 0.1, 1.0);
      break;
    case 7:  // embers floating in the air
      for (int i = 0; i < 160; ++i) {
        const double r = dice.range(0.003, 0.012);
        c.glow(dice.range(0, a), dice.range(0, 1), r, fireColour(dice.range(0.45, 0.85)));
      }
      break;
    case 8: firework(c, dice, a / 2, 0.35, 0.3, Rgb{255, 190, 90}); break;  // one golden burst
    case 9:  // several bursts in colours
      firework(c, dice, 0.35, 0.3, 0.22, Rgb{255, 90, 120});
      firework(c, dice, a - 0.35, 0.25, 0.2, Rgb{110, 170, 255});
      firework(c, dice, a / 2, 0.55, 0.16, Rgb{140, 255, 120});
      break;
    case 10:  // a frame of fire up the sides
      c.shade([=](double x, double y, Rgb) {
        const double side = std::min(x, a - x);
        const double tongues = fractalNoise(y * 6.0, side * 1.4 + 7, 4, 410);
        const double turbulence = fractalNoise(x * 9.0, y * 9.0, 5, 411);
        const double reach = 0.3 * (0.4 + tongues) * (0.6 + 0.4 * y);
        return fireColour(std::pow(clamp01(1.0 - side / reach + 0.4 * (turbulence - 0.5)), 1.2));
      });
      break;
    case 11:  // low flames and a shower of sparks
      flames(c, 412, 0.3, 0.0, a, 0.9);
      sparks(c, 413, 200, 0.2, 0.9);
      break;
  }
}

}  // namespace

void drawAtmosphere(Output& out) { drawOverlaySet(out, "Atmos", 12, 0.0, weather); }
void drawFireLight(Output& out) { drawOverlaySet(out, "FireLight", 12, 0.0, fire); }

}  // namespace virmeya::contentgen

// "Spot": theatre spotlights and camera flashes. Each channel takes its own offset from 180, so the
// darkness around the beams is below 180 and the light above it, and a beam may carry a colour.
#include "tools/contentgen/light_canvas.h"

#include <vector>

namespace virmeya::contentgen {

namespace {

constexpr double kNeutral = 180.0;
const Rgb kWhiteLight{255, 250, 238};

struct Beam {
  double x, y;       // the lamp, in units
  double direction;  // degrees, 90 = straight down
  double spread;     // half-width in degrees
  Rgb colour;
  double strength = 1.0;
};

// How much of a beam reaches (px, py): full inside the cone, fading at its edge and with distance.
double beamAmount(const Beam& b, double px, double py) {
  const double dx = px - b.x, dy = py - b.y;
  const double d = length(dx, dy);
  const double angle = std::atan2(dy, dx) * 180.0 / kPi;
  const double off = std::abs(std::remainder(angle - b.direction, 360.0));
  const double cone = 1.0 - smoothstep(b.spread * 0.6, b.spread, off);
  return b.strength * cone * (0.55 + 0.45 * std::exp(-d * 0.9));
}

// A stage in the dark with beams crossing it; the beams' pools where they meet the floor.
void stage(Canvas& c, double dark, const std::vector<Beam>& beams, double floor = 0.86) {
  c.fill(greyRgb(dark));
  c.shade([&](double x, double y, Rgb cur) {
    Rgb v = cur;
    for (const Beam& b : beams) {
      const double a = clamp01(beamAmount(b, x, y));
      v = mix(v, b.colour, a * 0.8);
    }
    return v;
  });
  for (const Beam& b : beams) {
    const double reach = (floor - b.y) / std::max(0.2, std::sin(b.direction * kPi / 180.0));
    const double fx = b.x + reach * std::cos(b.direction * kPi / 180.0);
    if (floor > b.y && fx > -0.2 && fx < c.aspect() + 0.2) {
      c.glow(fx, floor, 0.16, scaled(b.colour, 0.25 * b.strength));
    }
  }
}

// A flash: a hot centre falling off quickly, the room behind sinking into the dark.
void flash(Canvas& c, double x, double y, double reach, double dark) {
  const double a = c.aspect();
  c.fill(greyRgb(dark));
  c.shade([=](double px, double py, Rgb) {
    const double d = length(px - x, py - y) / reach;
    const double falloff = 1.0 / (1.0 + d * d * 1.6);
    const double edge = length((px / a - 0.5) * 1.1, py - 0.5);
    return mix(greyRgb(dark - 25 * smoothstep(0.3, 0.8, edge)), kWhiteLight, falloff);
  });
  c.glow(x, y, reach * 0.25, greyRgb(60));
}

void design(Canvas& c, int index) {
  const double a = c.aspect();
  switch (index) {
    case 0:  // one white spotlight from above the middle
      stage(c, 45, {{a / 2, -0.15, 90, 16, kWhiteLight}});
      break;
    case 1:  // two spotlights crossing from the top corners
      stage(c, 42, {{0.0, -0.1, 52, 12, kWhiteLight}, {a, -0.1, 128, 12, kWhiteLight}});
      break;
    case 2:  // red, green and blue lamps over the stage
      stage(c, 40, {{0.25, -0.15, 75, 13, {255, 90, 70}}, {a / 2, -0.15, 90, 13, {110, 255, 120}},
                    {a - 0.25, -0.15, 105, 13, {100, 130, 255}}});
      break;
    case 3:  // a round pool of light from straight above
      c.fill(greyRgb(40));
      c.disc(a / 2, 0.55, 0.34, 0.12, greyRgb(205));
      c.glow(a / 2, 0.55, 0.4, greyRgb(30));
      break;
    case 4:  // the camera's flash straight on
      flash(c, a / 2, 0.45, 0.5, 55);
      break;
    case 5:  // a flash held to the left
      flash(c, 0.3, 0.4, 0.55, 55);
      break;
    case 6:  // a follow spot: a tight circle, everything else in the dark
      c.fill(greyRgb(28));
      c.disc(a / 2 + 0.05, 0.5, 0.26, 0.05, greyRgb(220));
      c.glow(a / 2 + 0.05, 0.5, 0.32, greyRgb(25));
      break;
    case 7:  // amber footlights from below
      c.fill(greyRgb(50));
      c.shade([=](double x, double y, Rgb) {
        const double up = smoothstep(0.15, 1.0, y) * (0.85 + 0.15 * std::cos(x * 14.0));
        return mix(greyRgb(40), Rgb{255, 205, 130}, up);
      });
      break;
    case 8:  // searchlights sweeping the sky
      stage(c, 50, {{0.3, 1.1, -70, 4, kWhiteLight, 1.0}, {a - 0.25, 1.1, -112, 4, kWhiteLight, 0.9}}, -1);
      break;
    case 9:  // a shaft of light through a high window
      stage(c, 52, {{-0.1, -0.1, 40, 9, Rgb{255, 240, 210}}});
      {
        Dice dice(9);  // dust floating in the shaft
        for (int i = 0; i < 70; ++i) {
          const double t = dice.range(0.1, 1.3), off = dice.normal() * 0.05;
          const double dir = 40 * kPi / 180;
          c.glow(-0.1 + t * std::cos(dir) - off * std::sin(dir), -0.1 + t * std::sin(dir) + off * std::cos(dir),
                 0.003, greyRgb(60));
        }
      }
      break;
    case 10:  // a soft ring flash: an even light that fades towards the edges
      flash(c, a / 2, 0.5, 0.9, 70);
      break;
    case 11:  // light from behind: a bright halo over the middle and rays outwards
      c.fill(greyRgb(48));
      c.shade([=](double x, double y, Rgb cur) {
        const double ang = std::atan2(y - 0.35, x - a / 2);
        const double rays = 0.6 + 0.4 * std::pow(std::abs(std::sin(ang * 9.0)), 3.0);
        const double d = length(x - a / 2, y - 0.35);
        return mix(cur, kWhiteLight, clamp01(rays * std::exp(-d * 2.6)));
      });
      c.glow(a / 2, 0.35, 0.12, greyRgb(60));
      break;
    case 12:  // a concert: beams fanning out from one rig
      stage(c, 40, {{a / 2, -0.05, 60, 6, {255, 120, 220}}, {a / 2, -0.05, 80, 6, kWhiteLight},
                    {a / 2, -0.05, 100, 6, kWhiteLight}, {a / 2, -0.05, 120, 6, {120, 200, 255}}});
      break;
    case 13:  // a flash burst with the star of the lens
      flash(c, a / 2 + 0.1, 0.38, 0.4, 50);
      for (int k = 0; k < 3; ++k) {
        const double t = k * kPi / 3 + 0.2, len = 0.5;
        const double x = a / 2 + 0.1, y = 0.38;
        c.streak(x, y, x + len * std::cos(t), y + len * std::sin(t), 0.01, greyRgb(120), 1.0, 0.0);
        c.streak(x, y, x - len * std::cos(t), y - len * std::sin(t), 0.01, greyRgb(120), 1.0, 0.0);
      }
      break;
  }
}

}  // namespace

void drawSpotlights(Output& out) { drawOverlaySet(out, "Spot", 14, kNeutral, design); }

}  // namespace virmeya::contentgen

// The banner of "О программе" (Data/About.png, 480 × 94): an evening sky from deep blue to warm rose
// with soft lights, three overlapping discs of colour as the program's mark, and its name in capitals
// drawn as strokes (the generator has no fonts; straight strokes and round bowls keep it crisp).
#include <array>
#include <vector>

#include "imaging/codecs/codecs.h"
#include "tools/contentgen/contentgen.h"

namespace virmeya::contentgen {

namespace {

constexpr int kWidth = 480, kHeight = 94;

struct Segment {
  double ax, ay, bx, by;
};

double distanceTo(const Segment& s, double px, double py) {
  const double dx = s.bx - s.ax, dy = s.by - s.ay;
  const double t = clamp01(((px - s.ax) * dx + (py - s.ay) * dy) / (dx * dx + dy * dy));
  return std::hypot(px - s.ax - t * dx, py - s.ay - t * dy);
}

// Half a circle as a chain of short segments: centre (cx, cy), radius r, from angle a0 to a1.
void arc(std::vector<Segment>& out, double cx, double cy, double rx, double ry, double a0, double a1) {
  constexpr int kSteps = 18;
  for (int i = 0; i < kSteps; ++i) {
    const double t0 = a0 + (a1 - a0) * i / kSteps, t1 = a0 + (a1 - a0) * (i + 1) / kSteps;
    out.push_back({cx + rx * std::cos(t0), cy + ry * std::sin(t0), cx + rx * std::cos(t1), cy + ry * std::sin(t1)});
  }
}

// "ВИРМЕЯ": each letter in a w × h box whose top-left corner is (x, y).
std::vector<Segment> lettering(double x, double y, double w, double h, double gap) {
  constexpr double kPi = 3.14159265358979;
  std::vector<Segment> s;
  auto line = [&](double ax, double ay, double bx, double by) { s.push_back({x + ax, y + ay, x + bx, y + by}); };
  auto bowl = [&](double left, double top, double width, double height, bool right) {
    // A straight top and bottom joined by a half ellipse on the right (or the left).
    const double r = height / 2;
    if (right) {
      line(left, top, left + width - r, top);
      line(left, top + height, left + width - r, top + height);
      arc(s, x + left + width - r, y + top + r, r, r, -kPi / 2, kPi / 2);
    } else {
      line(left + r, top, left + width, top);
      line(left + r, top + height, left + width, top + height);
      arc(s, x + left + r, y + top + r, r, r, kPi / 2, 3 * kPi / 2);
    }
  };
  // В
  line(0, 0, 0, h);
  bowl(0, 0, w * 0.86, h * 0.47, true);
  bowl(0, h * 0.47, w, h * 0.53, true);
  x += w + gap;
  // И
  line(0, 0, 0, h);
  line(w, 0, w, h);
  line(0, h, w, 0);
  x += w + gap;
  // Р
  line(0, 0, 0, h);
  bowl(0, 0, w, h * 0.55, true);
  x += w + gap;
  // М
  const double mw = w * 1.2;
  line(0, h, 0, 0);
  line(0, 0, mw / 2, h * 0.72);
  line(mw / 2, h * 0.72, mw, 0);
  line(mw, 0, mw, h);
  x += mw + gap;
  // Е
  const double ew = w * 0.85;
  line(0, 0, 0, h);
  line(0, 0, ew, 0);
  line(0, h * 0.5, ew * 0.86, h * 0.5);
  line(0, h, ew, h);
  x += ew + gap;
  // Я
  line(w, 0, w, h);
  bowl(0, 0, w, h * 0.55, false);
  line(w * 0.45, h * 0.55, 0, h);
  return s;
}

}  // namespace

void drawAboutBanner(Output& out) {
  const std::vector<Segment> name = lettering(112, 27, 27, 40, 13);
  // Soft lights: (x, y, radius, strength).
  const std::array<std::array<double, 4>, 9> lights{{{380, 20, 26, 0.22}, {430, 64, 18, 0.28}, {455, 24, 10, 0.35},
                                                      {345, 70, 14, 0.18}, {300, 16, 9, 0.25}, {405, 44, 7, 0.4},
                                                      {470, 82, 22, 0.16}, {260, 80, 11, 0.14}, {330, 44, 5, 0.4}}};
  struct Disc {
    double x, y;
    Rgb colour;
  };
  const std::array<Disc, 3> mark{{{49, 38, {255, 110, 110}}, {67, 38, {255, 205, 90}}, {58, 55, {80, 200, 220}}}};
  const Bitmap banner = paint(kWidth, kHeight, 7, [&](double u, double v, double) {
    const double px = u * kWidth, py = v * kHeight;
    const Rgb sky[] = {{22, 34, 92}, {64, 36, 118}, {176, 78, 120}, {236, 146, 112}};
    Rgb c = stops(sky, clamp01(0.78 * u + 0.22 * (1 - v)));
    for (const auto& l : lights) {
      const double d = std::hypot(px - l[0], py - l[1]) / l[2];
      c = mix(c, Rgb{255, 236, 220}, l[3] * (1 - smoothstep(0.75, 1.0, d)));
    }
    // The mark: three discs blended by screen, so their overlaps grow lighter.
    for (const Disc& d : mark) {
      const double edge = 1 - smoothstep(15.5, 16.5, std::hypot(px - d.x, py - d.y));
      const Rgb screened{255 - (255 - c.r) * (255 - d.colour.r) / 255, 255 - (255 - c.g) * (255 - d.colour.g) / 255,
                         255 - (255 - c.b) * (255 - d.colour.b) / 255};
      c = mix(c, screened, 0.85 * edge);
    }
    // The name, with a faint shadow down and to the right.
    double near = 1e9, shadow = 1e9;
    for (const Segment& s : name) {
      near = std::min(near, distanceTo(s, px, py));
      shadow = std::min(shadow, distanceTo(s, px - 1.5, py - 2));
    }
    c = mix(c, Rgb{10, 8, 30}, 0.35 * (1 - smoothstep(2.0, 4.5, shadow)));
    c = mix(c, Rgb{255, 255, 255}, 1 - smoothstep(1.6, 2.6, near));
    return c;
  });
  std::filesystem::create_directories(out.root() / "Data");
  writePicture(banner, out.root() / "Data" / "About.png");
}

}  // namespace virmeya::contentgen

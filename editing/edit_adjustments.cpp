// The Edit page's corrections, proportions and selection geometry.
#include "editing/edit_adjustments.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "imaging/ops/colour_adjust.h"
#include "imaging/ops/geometry.h"
#include "imaging/pixel.h"

namespace virmeya {

const std::array<std::string_view, kEditTabCount> kEditTabCaptions = {"Яркость", "Оттенки", "Баланс", "Поворот",
                                                                       "Кадрировать"};
const std::array<std::string_view, kEditTabCount> kEditTabWords = {"brightness", "hues", "balance", "rotate", "crop"};


bool editTabFromWord(std::string_view word, EditTab* tab) {
  for (int i = 0; i < kEditTabCount; ++i) {
    if (kEditTabWords[static_cast<std::size_t>(i)] == word) {
      *tab = static_cast<EditTab>(i);
      return true;
    }
  }
  return false;
}

void applyEditTab(Bitmap& picture, EditTab tab, const EditValues& v, Bgr background, bool antialias) {
  switch (tab) {
    case EditTab::Brightness: AdjustBrightnessContrastSaturation(picture, v.eBrid, v.eCont, v.eSat); break;
    case EditTab::Hues: HSLVariation(picture, v.eHue, 0, v.eLight); break;
    case EditTab::Balance: IntensityRGBall(picture, v.eRed, v.eGreen, v.eBlue); break;
    case EditTab::Rotate:
      // A positive slider value turns clockwise; the operation turns counter-clockwise.
      if (v.alv != 0) picture = Rotate(picture, -static_cast<double>(v.alv), antialias, background);
      break;
    case EditTab::Crop: break;
  }
}

int angleFromText(std::string_view text) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;  // "+45" is a whole number as a user reads it
  const auto [end, error] = std::from_chars(first, last, value);
  // "12abc", "", "4.5" and numbers beyond int are not whole numbers: the slider takes 0.
  if (error == std::errc::result_out_of_range) {
    return (first != last && *first == '-') ? -180 : 180;
  }
  if (error != std::errc() || end != last) return 0;
  return std::clamp(value, -180, 180);
}

double cropRatio(int props, bool portrait) {
  if (props <= 0 || props >= kCropProportionCount) return -1.0;
  const CropProportion& p = kCropProportions[static_cast<std::size_t>(props)];
  return portrait ? p.portrait : p.landscape;
}

PixelRect initialCropSelection(int width, int height) {
  const int m = roundEvenInt(0.05 * width);
  PixelRect r{m, m, width - 2 * m, height - 2 * m};
  if (r.empty()) return PixelRect{};
  return r;
}

PixelRect keepSelectionRatio(PixelRect r, double ratio, int width, int height) {
  if (ratio <= 0 || r.empty()) return r;
  int w = std::min(r.width, width - r.x);
  int h = roundEvenInt(w * ratio);
  const int room = height - r.y;
  if (h > room) {
    h = room;
    w = std::min(w, roundEvenInt(h / ratio));
  }
  if (w <= 0 || h <= 0) return PixelRect{};
  return PixelRect{r.x, r.y, w, h};
}

PixelRect dragSelection(int ax, int ay, int px, int py, double ratio, int width, int height) {
  ax = std::clamp(ax, 0, width);
  ay = std::clamp(ay, 0, height);
  px = std::clamp(px, 0, width);
  py = std::clamp(py, 0, height);
  double w = px - ax;
  double h = py - ay;
  if (ratio > 0) {
    // The height follows the width; where that would leave the picture, both shrink together.
    const double sy = h < 0 ? -1.0 : 1.0;
    const double roomY = sy > 0 ? height - ay : ay;
    double aw = std::abs(w);
    if (aw * ratio > roomY) aw = roomY / ratio;
    h = sy * static_cast<double>(roundEven(std::floor(aw) * ratio));
    w = (w < 0 ? -1.0 : 1.0) * std::floor(aw);
  }
  const int x0 = static_cast<int>(std::min<double>(ax, ax + w));
  const int y0 = static_cast<int>(std::min<double>(ay, ay + h));
  const PixelRect r{x0, y0, static_cast<int>(std::abs(w)), static_cast<int>(std::abs(h))};
  return r.empty() ? PixelRect{} : r;
}

SelectionGrip selectionGripAt(PixelRect r, double x, double y, double reach) {
  if (r.empty()) return SelectionGrip::None;
  const double left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height;
  auto near = [reach](double a, double b) { return std::abs(a - b) <= reach; };
  const bool l = near(x, left), rr = near(x, right), t = near(y, top), b = near(y, bottom);
  const bool acrossX = x >= left - reach && x <= right + reach, acrossY = y >= top - reach && y <= bottom + reach;
  // On a selection narrower than two reaches both sides are near; the nearer one is taken.
  const bool leftSide = l && (!rr || std::abs(x - left) <= std::abs(x - right));
  const bool topSide = t && (!b || std::abs(y - top) <= std::abs(y - bottom));
  if ((l || rr) && (t || b)) {
    if (leftSide) return topSide ? SelectionGrip::TopLeft : SelectionGrip::BottomLeft;
    return topSide ? SelectionGrip::TopRight : SelectionGrip::BottomRight;
  }
  if ((l || rr) && acrossY) return leftSide ? SelectionGrip::Left : SelectionGrip::Right;
  if ((t || b) && acrossX) return topSide ? SelectionGrip::Top : SelectionGrip::Bottom;
  if (x > left && x < right && y > top && y < bottom) return SelectionGrip::Move;
  return SelectionGrip::None;
}

PixelRect resizeSelection(PixelRect s, SelectionGrip grip, int px, int py, double ratio, int width, int height) {
  const int left = s.x, top = s.y, right = s.x + s.width, bottom = s.y + s.height;
  PixelRect r = s;  // the sides that stay
  switch (grip) {
    case SelectionGrip::TopLeft: return dragSelection(right, bottom, px, py, ratio, width, height);
    case SelectionGrip::TopRight: return dragSelection(left, bottom, px, py, ratio, width, height);
    case SelectionGrip::BottomLeft: return dragSelection(right, top, px, py, ratio, width, height);
    case SelectionGrip::BottomRight: return dragSelection(left, top, px, py, ratio, width, height);
    case SelectionGrip::Left:
    case SelectionGrip::Right: {
      // The width is dragged; the height follows it about the middle line.
      const int fixed = grip == SelectionGrip::Left ? right : left;
      const int to = std::clamp(px, 0, width);
      int w = std::abs(to - fixed);
      if (ratio > 0) {
        if (w * ratio > height) w = static_cast<int>(std::floor(height / ratio));
        r.height = roundEvenInt(w * ratio);
        r.y = std::clamp(roundEvenInt(s.y + (s.height - r.height) / 2.0), 0, height - r.height);
      }
      r.x = to < fixed ? fixed - w : fixed;
      r.width = w;
      break;
    }
    case SelectionGrip::Top:
    case SelectionGrip::Bottom: {
      // The height is dragged and the width follows it about the middle line; the height is then
      // taken again from the width (height = width · ratio), as every other way of making the
      // selection gives it. Where the room on the dragged side ends, the width gives way.
      const int fixed = grip == SelectionGrip::Top ? bottom : top;
      const int to = std::clamp(py, 0, height);
      int h = std::abs(to - fixed);
      if (ratio > 0) {
        const int room = to < fixed ? fixed : height - fixed;
        const int w = std::min({roundEvenInt(h / ratio), width, static_cast<int>(std::floor(room / ratio))});
        h = roundEvenInt(w * ratio);
        r.width = w;
        r.x = std::clamp(roundEvenInt(s.x + (s.width - w) / 2.0), 0, width - w);
      }
      r.y = to < fixed ? fixed - h : fixed;
      r.height = h;
      break;
    }
    case SelectionGrip::None:
    case SelectionGrip::Move: return s;
  }
  return r.empty() ? PixelRect{} : r;
}

}  // namespace virmeya

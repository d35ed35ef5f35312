// The resize dialog's fields and its resampling.
#include "editing/resize.h"

#include <algorithm>
#include <cmath>

#include "imaging/pixel.h"

namespace virmeya {

const std::array<ResizeFilterInfo, kResizeFilterCount> kResizeFilters = {{
    {"Билинейная", ResampleFilter::Bilinear, "bilinear"},
    {"Бикубическая - наилучшая", ResampleFilter::Bicubic, "bicubic"},
    {"Митчелла", ResampleFilter::Mitchell, "mitchell"},
    {"Гермита", ResampleFilter::Hermite, "hermite"},
    {"Белла", ResampleFilter::Bell, "bell"},
    {"Сплайн - с размытием", ResampleFilter::BSpline, "bspline"},
    {"Без фильтрации - быстро", ResampleFilter::None, "none"},
}};

namespace {
// A field holds what fits an int; a proportion far from 1 could push the other field beyond it.
int wholeField(double v) { return static_cast<int>(std::clamp<double>(roundEven(v), -1e9, 1e9)); }
}  // namespace

// The proportion is width over height; a zero or negative height stores 0, which turns off the
// linking of the two fields.
void ResizeFields::open(int width, int height) {
  proportion_ = height > 0 ? static_cast<double>(width) / height : 0.0;
  width_ = width;
  height_ = height;
}

// From 800×600 the proportion is 1.333…; typing width 400 sets the height to round(300) = 300, but
// only while keep_ is set.
void ResizeFields::typeWidth(int width) {
  width_ = width;
  if (proportion_ != 0.0 && keep_) height_ = wholeField(width / proportion_);
}

void ResizeFields::typeHeight(int height) {
  height_ = height;
  if (proportion_ != 0.0 && keep_) width_ = wholeField(height * proportion_);
}

// Indexes outside the filter table are ignored and the current filter stays.
void ResizeFields::setFilter(int index) {
  if (index >= 0 && index < kResizeFilterCount) filter_ = index;
}

// The progress total is counted in rows: the target height, doubled when the source has alpha;
// each callback from Resample advances it by the rows it reports.
Bitmap resizeWithProgress(const Bitmap& source, int width, int height, ResampleFilter filter, Progress& progress) {
  progress.start(source.hasAlpha() ? 2 * height : height);
  return Resample(source, width, height, filter, [&progress](int rows) { progress.advance(rows); });
}

}  // namespace virmeya

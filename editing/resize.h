// The resize dialog without widgets: its two linked size fields, the proportion kept from the
// opening, the check box and the seven filters.
#pragma once

#include <array>
#include <string_view>

#include "algorithms/progress.h"
#include "imaging/ops/geometry.h"

namespace virmeya {

struct ResizeFilterInfo {
  std::string_view caption;
  ResampleFilter filter;
  std::string_view word;  // for the command line and the benchmarks
};
inline constexpr int kResizeFilterCount = 7;
extern const std::array<ResizeFilterInfo, kResizeFilterCount> kResizeFilters;

// The dialog's state: the fields DW and DH, "Сохранять пропорции" and ResFilter are kept between
// openings (the fields are refilled at each); the proportion is renewed at every opening.
class ResizeFields {
 public:
  // FormActivate: the proportion becomes W / H and the fields show W and H exactly.
  void open(int width, int height);
  // DWChange / DHChange: a typed value; with the proportion kept the other field follows (as a whole
  // number, rounded), without running its own change.
  void typeWidth(int width);
  void typeHeight(int height);
  void setKeepProportions(bool on) { keep_ = on; }
  void setFilter(int index);

  int width() const { return width_; }
  int height() const { return height_; }
  bool keepProportions() const { return keep_; }
  int filter() const { return filter_; }
  double proportion() const { return proportion_; }
  // A size the photo can take: both sides at least 1.
  bool sizeAccepted() const { return width_ >= 1 && height_ >= 1; }

 private:
  int width_ = 0, height_ = 0;
  bool keep_ = true;
  int filter_ = 0;
  double proportion_ = 0.0;  // width / height; 0 until the first opening
};

// The resampling behind the dialog's OK: the bar starts at the rows to make (the new height, twice
// over for a picture with an alpha plane) and counts them as they finish. In a cancellable run a
// cancel stops it between bands of rows (Cancelled is thrown).
Bitmap resizeWithProgress(const Bitmap& source, int width, int height, ResampleFilter filter, Progress& progress);

// The message shown when a side below 1 is asked for; nothing is changed then.
inline constexpr const char* kResizeTooSmall = "Ширина и высота должны быть не меньше 1 пикселя";
// The panel over the buttons while the photo is resampled.
inline constexpr const char* kResizeWorking = "Идёт обработка...";

}  // namespace virmeya

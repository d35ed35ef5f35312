// The values of the effect settings dialog "Настройки эффекта" (seven pages), kept for the run and
// read at every Apply, with their table of (name, range, initial value).
#pragma once

#include <span>
#include <string_view>

#include "effects/controls.h"

namespace virmeya {

// Every value starts as the control table says (filterSetupControls()).
struct FilterSetupValues {
  FilterSetupValues();

  // page 0 "Lights"
  int svetMode{};
  int svetBrid{};
  // page 1 "Night"
  int darkBrid{};
  int darkAllBrid{};
  // page 2 "ColorLights"
  int colorBrid{};
  bool colorNat{};
  // page 3 "Gradient"
  bool gradientNat{};
  // page 4 "Spot"
  int spotDark{};
  int spotBrid{};
  // page 5 "Stars"
  int starsDark{};
  int starsBrid{};
  // page 6 "Atmos"
  int atmDark{};
};

std::span<const Control<FilterSetupValues>> filterSetupControls();

// The internal page captions, in page order ("Lights", "Night", …).
std::span<const std::string_view> filterSetupPageCaptions();

inline constexpr const char* kFilterSetupTitle = "Настройки эффекта";

}  // namespace virmeya

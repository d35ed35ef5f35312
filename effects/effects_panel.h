// The state of the Effects page's controls: the processing area, the opacity, the category and
// selector positions and every parameter panel, with its table of (name, range, initial value).
#pragma once

#include <span>

#include "effects/controls.h"

namespace virmeya {

// AreaBox items.
enum class ProcessingArea : int {
  Whole = 0,         // "Полностью"
  Upper = 1,         // "Верхнюю часть"
  Lower = 2,         // "Нижнюю часть"
  Centre = 3,        // "Центр"
  Oval = 4,          // "Овал по центру"
  Borders = 5,       // "Границы"
  BordersContour = 6 // "Границы с контуром"
};
inline constexpr int kAreaCount = 7;

// Every value starts as the control table says (effectsPanelControls()).
struct EffectsPanel {
  EffectsPanel();

  // the page
  int areaBox{};
  bool opasCheck{};
  int opasBar{};
  int megaTabs{};
  // the effect selectors of the seven categories
  int colorModa{}, svetoModa{}, geomModa{}, basaModa{}, compModa{}, styleModa{}, naturModa{};
  // BlurPana
  int blurVal{};
  bool deFoc{};
  // NoisePana
  int noiseLev{};
  bool noiseW{}, noiseB{}, noiseC{};
  // MosPanel
  int mosEl{};
  int mosCont{};
  bool mosQ{}, mosR{}, mosSe{};
  bool mosAA{};
  bool podSvet{};
  // CubPanel
  int cubPos{};
  // PenPan
  int pencils{};
  int penDBrid{};
  int penCola{};
  bool penDColor{}, penDText{}, penDSt{};
  int zalCola{};
  // FirePan
  int woodBrid{};
  bool naDav{};
  int woodBase{};  // the selected wood texture, −1 when none
  // ComixPanel
  int comixPreset{};
  int comxBrid{};
  int comxHue{};
  bool comxMono{};
  int comxCont{};
  bool comxObvod{};
  // GlowSPanel
  int sGlowCont{};
  bool sGlowSoft{};

  ProcessingArea area() const noexcept { return static_cast<ProcessingArea>(areaBox); }
  // OpasCheck is enabled only for "Полностью"; OpasBar only then and while OpasCheck is checked.
  bool opasCheckEnabled() const noexcept { return areaBox == 0; }
  bool opasBarEnabled() const noexcept { return areaBox == 0 && opasCheck; }
  // The opacity blend runs only when OpasCheck is enabled and checked and OpasBar is above 0.
  bool opacityActive() const noexcept { return opasCheckEnabled() && opasCheck && opasBar > 0; }
  // The selector position of category 0..6.
  int selectorIndex(int category) const noexcept;
  void setSelectorIndex(int category, int item) noexcept;
  // PenDColorClick: LoadPText enabled only with PenDText, ZalCola only with PenDColor.
  bool loadPTextEnabled() const noexcept { return penDText; }
  bool zalColaEnabled() const noexcept { return penDColor; }
};

// The page's controls: "page" (area and opacity), "tabs" (the tabs and the seven selectors) and one
// group per parameter panel, named as the panel.
std::span<const Control<EffectsPanel>> effectsPanelControls();

}  // namespace virmeya

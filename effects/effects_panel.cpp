// The Effects page's control table.
#include "effects/effects_panel.h"

#include <array>
#include <vector>

#include "effects/catalogue.h"

namespace virmeya {

namespace {

using P = EffectsPanel;

// The captions are indexed as ProcessingArea, so caption i is area i and AreaBox ranges
// 0..kAreaCount − 1.
constexpr std::array<std::string_view, kAreaCount> kAreas = {
    "Полностью", "Верхнюю часть", "Нижнюю часть", "Центр", "Овал по центру", "Границы", "Границы с контуром"};
// These give Pencils the range 0..2.
constexpr std::array<std::string_view, 3> kPencils = {"Один карандаш", "Шесть карандашей", "Набор 12 карандашей"};
// These give ComixPreset the range 0..4.
constexpr std::array<std::string_view, 5> kComixPresets = {"Стандартная", "Ультра-яркая", "Светлые тона",
                                                           "Чёрно-белая", "С обводкой"};

// The fields of the seven selectors, in category order.
constexpr std::array<int P::*, kCategoryCount> kSelectorFields = {&P::colorModa, &P::svetoModa, &P::geomModa,
                                                                  &P::basaModa,  &P::compModa,  &P::styleModa,
                                                                  &P::naturModa};

// Row order matters. resetToInitial and setControlValue's radio scan walk the table in order, and
// besidePrevious attaches a row to the one just before it, so OpasBar must follow OpasCheck and
// ZalCola must follow PenDColor.
std::vector<Control<P>> makeTable() {
  // Unary + turns each captureless lambda into the plain function pointer that Control::enabled
  // holds.
  std::vector<Control<P>> t = {
      choiceControl<P>("page", "AreaBox", "Обрабатывать", kAreas, 0, &P::areaBox),
      enabledWhen(checkControl<P>("page", "OpasCheck", "Прозрачность", false, &P::opasCheck),
                  +[](const P& p) { return p.opasCheckEnabled(); }),
      besidePrevious(enabledWhen(sliderControl<P>("page", "OpasBar", "", 0, 255, 0, &P::opasBar),
                                 +[](const P& p) { return p.opasBarEnabled(); })),
      choiceControl<P>("tabs", "MegaTabs", "", categoryCaptions(), 0, &P::megaTabs),
  };
  // The selectors list the effects of their category, as the catalogue has them.
  for (int c = 0; c < kCategoryCount; ++c) {
    // Selector c takes its name and captions from the catalogue and its field from
    // kSelectorFields[c]. Its initial 0 selects the category's first effect.
    t.push_back(choiceControl<P>("tabs", effectCategory(c).selectorName, "", selectorCaptions(c), 0,
                                 kSelectorFields[static_cast<std::size_t>(c)]));
  }
  // Each radio group starts with exactly one row true: NoiseW in "noise", MosSe in "cells" and
  // PenDColor in "canvas". That keeps the rule setControlValue preserves from the first reset.
  const Control<P> panels[] = {
      sliderControl<P>("BlurPana", "BlurVal", "Уровень", 2, 25, 2, &P::blurVal),
      checkControl<P>("BlurPana", "DeFoc", "Расфокусировка", true, &P::deFoc),

      sliderControl<P>("NoisePana", "NoiseLev", "Уровень", 2, 225, 45, &P::noiseLev),
      radioControl<P>("NoisePana", "NoiseW", "Белый", "noise", true, &P::noiseW),
      radioControl<P>("NoisePana", "NoiseB", "Чёрный", "noise", false, &P::noiseB),
      radioControl<P>("NoisePana", "NoiseC", "Цветной", "noise", false, &P::noiseC),

      sliderControl<P>("MosPanel", "MosEl", "Элементы", 1, 50, 40, &P::mosEl),
      sliderControl<P>("MosPanel", "MosCont", "Контуры", 0, 10, 1, &P::mosCont),
      radioControl<P>("MosPanel", "MosQ", "Квадрат", "cells", false, &P::mosQ),
      radioControl<P>("MosPanel", "MosR", "Ромб", "cells", false, &P::mosR),
      radioControl<P>("MosPanel", "MosSe", "Шестиугольник", "cells", true, &P::mosSe),
      checkControl<P>("MosPanel", "MosAA", "Сглаживание контуров", true, &P::mosAA),
      checkControl<P>("MosPanel", "PodSvet", "Эффект подсветки", true, &P::podSvet),

      sliderControl<P>("CubPanel", "CubPos", "Детализация", 5, 400, 200, &P::cubPos),

      choiceControl<P>("PenPan", "Pencils", "Рисование", kPencils, 0, &P::pencils),
      sliderControl<P>("PenPan", "PenDBrid", "Прорисовка", 2, 95, 50, &P::penDBrid),
      colourControl<P>("PenPan", "PenCola", "Цвет линии", 0x000080, &P::penCola),  // navy
      radioControl<P>("PenPan", "PenDColor", "Цвет", "canvas", true, &P::penDColor),
      besidePrevious(enabledWhen(colourControl<P>("PenPan", "ZalCola", "", 0xFFFFFF, &P::zalCola),
                                 +[](const P& p) { return p.zalColaEnabled(); })),
      radioControl<P>("PenPan", "PenDText", "Текстура", "canvas", false, &P::penDText),
      radioControl<P>("PenPan", "PenDSt", "Однотонная штриховка областей", "canvas", false, &P::penDSt),

      sliderControl<P>("FirePan", "WoodBrid", "Яркость", 2, 95, 50, &P::woodBrid),
      checkControl<P>("FirePan", "NaDav", "Имитация надавливания", false, &P::naDav),
      thumbnailsControl<P>("FirePan", "WoodBase", "", &P::woodBase),

      choiceControl<P>("ComixPanel", "ComixPreset", "Пресет", kComixPresets, 0, &P::comixPreset),
      sliderControl<P>("ComixPanel", "ComxBrid", "Яркость", -100, 100, 0, &P::comxBrid),
      sliderControl<P>("ComixPanel", "ComxHue", "Краски", -100, 100, 2, &P::comxHue),
      checkControl<P>("ComixPanel", "ComxMono", "Чёрно-белое изображение", false, &P::comxMono),
      sliderControl<P>("ComixPanel", "ComxCont", "Краски", -100, 100, 2, &P::comxCont),
      checkControl<P>("ComixPanel", "ComxObvod", "Обводить контуры", false, &P::comxObvod),

      sliderControl<P>("GlowSPanel", "SGlowCont", "Яркость", -200, 200, 2, &P::sGlowCont),
      checkControl<P>("GlowSPanel", "SGlowSoft", "Мягкие контуры", false, &P::sGlowSoft),
  };
  // The panel rows are appended after the selectors, so the table reads page, tabs, selectors,
  // then panels.
  t.insert(t.end(), std::begin(panels), std::end(panels));
  return t;
}

}  // namespace

// The table is built once on first call with thread-safe static initialisation. The returned span
// stays valid for the program's life.
std::span<const Control<EffectsPanel>> effectsPanelControls() {
  static const std::vector<Control<P>> table = makeTable();
  return table;
}

// Every field is set from its table row's initial value; a field with no row would keep its {}
// default.
EffectsPanel::EffectsPanel() { resetToInitial(*this, effectsPanelControls()); }

// An out-of-range category reads as 0, a selector's initial position. Otherwise the value is read
// through the member pointer; for example, category 2 reads geomModa.
int EffectsPanel::selectorIndex(int category) const noexcept {
  if (category < 0 || category >= kCategoryCount) return 0;
  return this->*kSelectorFields[static_cast<std::size_t>(category)];
}

// An out-of-range category is ignored. The item is stored without a range check, unlike
// setControlValue.
void EffectsPanel::setSelectorIndex(int category, int item) noexcept {
  if (category < 0 || category >= kCategoryCount) return;
  this->*kSelectorFields[static_cast<std::size_t>(category)] = item;
}

}  // namespace virmeya

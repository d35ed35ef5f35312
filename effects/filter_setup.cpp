// The settings dialog's control table.
#include "effects/filter_setup.h"

#include <array>

namespace virmeya {

namespace {

using V = FilterSetupValues;

// The five captions of the SvetMode choice, in index order.
constexpr std::array<std::string_view, 5> kLightModes = {
    "Мягкий свет", "Направленный свет", "Жёсткий свет", "Заливающий свет", "Выжигающий свет"};

// The page captions in page order. Each control below names its page by one of these.
constexpr std::array<std::string_view, 7> kPages = {"Lights", "Night", "ColorLights", "Gradient",
                                                     "Spot", "Stars", "Atmos"};

// One entry per dialog value: page, name, caption, range or choices, initial value, and the member
// it reads and writes. For sliders, the three numbers after the caption give the range and then
// the start. For example, SpotDark runs from 40 to 150 and starts at 110.
constexpr auto kControls = std::to_array<Control<V>>({
    choiceControl<V>("Lights", "SvetMode", "Способ обработки", kLightModes, 1, &V::svetMode),
    sliderControl<V>("Lights", "SvetBrid", "Яркость света", 1, 100, 30, &V::svetBrid),
    sliderControl<V>("Night", "DarkBrid", "Уровень затемнения", 40, 100, 80, &V::darkBrid),
    sliderControl<V>("Night", "DarkAllBrid", "Общая яркость", 25, 100, 25, &V::darkAllBrid),
    sliderControl<V>("ColorLights", "ColorBrid", "Общая яркость", -80, 80, 0, &V::colorBrid),
    checkControl<V>("ColorLights", "ColorNat", "Сохранять натуральные цвета на фото", false, &V::colorNat),
    checkControl<V>("Gradient", "GradientNat", "Полупрозрачный градиент", false, &V::gradientNat),
    sliderControl<V>("Spot", "SpotDark", "Уровень затемнения", 40, 150, 110, &V::spotDark),
    sliderControl<V>("Spot", "SpotBrid", "Общая яркость", 25, 100, 25, &V::spotBrid),
    sliderControl<V>("Stars", "StarsDark", "Уровень затемнения", 40, 150, 70, &V::starsDark),
    sliderControl<V>("Stars", "StarsBrid", "Общая яркость", 25, 100, 25, &V::starsBrid),
    sliderControl<V>("Atmos", "AtmDark", "Затемнение", 0, 150, 0, &V::atmDark),
});

}  // namespace

// Both spans view namespace-scope constant arrays, so they stay valid for the whole program.
std::span<const Control<FilterSetupValues>> filterSetupControls() { return kControls; }
std::span<const std::string_view> filterSetupPageCaptions() { return kPages; }

// Every member starts from the table, so an initial value is changed only in kControls. setupOf's
// fallback object is built this way too.
FilterSetupValues::FilterSetupValues() { resetToInitial(*this, filterSetupControls()); }

}  // namespace virmeya

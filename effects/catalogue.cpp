// The catalogue tables: categories, effects, strips, panels, settings pages and routines. Every list
// the page, the menu, the macros and the command line show is read from these rows.
#include "effects/catalogue.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <vector>

#include "effects/family_routines.h"

namespace virmeya {

namespace {

using namespace routines;
using S = SetupPage;

// ---- "Цветовые"
constexpr auto kColour = std::to_array<EffectItem>({
    {.caption = "Цветовой тон", .thumbnailCount = 14, .thumbnailRoutine = tintThumbnail, .applyRoutine = tintApply},
    {.caption = "Колоризация", .thumbnailCount = 14, .thumbnailRoutine = colorizeThumbnail,
     .applyRoutine = colorizeApply},
    {.caption = "Градиенты", .thumbnailCount = 14, .setupPage = S::Gradient, .thumbnailRoutine = gradientThumbnail,
     .applyRoutine = gradientApply},
    {.caption = "Насыщенность", .thumbnailCount = 14, .thumbnailRoutine = saturationThumbnail,
     .applyRoutine = saturationApply},
    {.caption = "Соляризация", .thumbnailCount = 14, .thumbnailRoutine = solarizeThumbnail,
     .applyRoutine = solarizeApply},
});

// ---- "Световые"
constexpr auto kLight = std::to_array<EffectItem>({
    {.caption = "Ночные свечения", .thumbnailCount = 18, .setupPage = S::Night, .thumbnailRoutine = nightGlowThumbnail,
     .applyRoutine = nightGlowApply},
    {.caption = "Обычное освещение", .thumbnailCount = 14, .setupPage = S::Lights, .thumbnailRoutine = lightsThumbnail,
     .applyRoutine = lightsApply},
    {.caption = "Особое освещение", .thumbnailCount = 14, .setupPage = S::Lights,
     .thumbnailRoutine = specLightsThumbnail, .applyRoutine = specLightsApply},
    {.caption = "Освещение разных цветов", .thumbnailCount = 14, .setupPage = S::ColorLights,
     .thumbnailRoutine = colorLightsThumbnail, .applyRoutine = colorLightsApply},
    {.caption = "Прожекторы и вспышки", .thumbnailCount = 14, .setupPage = S::Spot, .thumbnailRoutine = spotThumbnail,
     .applyRoutine = spotApply},
});

// ---- "Геометрические"
constexpr auto kGeometric = std::to_array<EffectItem>({
    {.caption = "Рыбий глаз", .thumbnailCount = 16, .thumbnailRoutine = fishEyeThumbnail, .applyRoutine = fishEyeApply},
    {.caption = "Закручивание", .thumbnailCount = 16, .thumbnailRoutine = twirlThumbnail, .applyRoutine = twirlApply},
    {.caption = "Эффект волны", .thumbnailCount = 16, .thumbnailRoutine = waveThumbnail, .applyRoutine = waveApply},
});

// ---- "Базовые"
constexpr auto kBasic = std::to_array<EffectItem>({
    {.caption = "Яркость и контраст", .thumbnailCount = 12, .thumbnailRoutine = brightnessThumbnail,
     .applyRoutine = brightnessApply},
    {.caption = "Баланс белого", .thumbnailCount = 12, .thumbnailRoutine = whiteBalanceThumbnail,
     .applyRoutine = whiteBalanceApply},
    {.caption = "Отражение и поворот", .thumbnailCount = 8, .thumbnailRoutine = mirrorThumbnail,
     .applyRoutine = mirrorApply},
    {.caption = "Эффект размытия", .panel = "BlurPana", .applyRoutine = blurApply},
    {.caption = "Эффект шума", .panel = "NoisePana", .applyRoutine = noiseApply},
});

// ---- "Составные"
constexpr auto kComposite = std::to_array<EffectItem>({
    {.caption = "Мозаика", .panel = "MosPanel", .applyRoutine = mosaicApply},
    {.caption = "Стиль кубизм", .panel = "CubPanel", .applyRoutine = cubismApply},
    {.caption = "Комбинации", .thumbnailCount = 12, .thumbnailRoutine = combinationsThumbnail,
     .applyRoutine = combinationsApply},
    {.caption = "Мульти-фото", .thumbnailCount = 12, .thumbnailRoutine = multiPhotoThumbnail,
     .applyRoutine = multiPhotoApply},
});

// ---- "Стилизация"
constexpr auto kStylisation = std::to_array<EffectItem>({
    {.caption = "Старинная фотография", .thumbnailCount = 12},
    {.caption = "Эффект гравюры", .thumbnailCount = 12},
    {.caption = "Неровная поверхность", .thumbnailCount = 12},
    {.caption = "Рисунок карандашом", .panel = "PenPan"},
    {.caption = "Выжигание по дереву", .panel = "FirePan"},
    {.caption = "Книжная иллюстрация", .panel = "ComixPanel"},
    {.caption = "Светящиеся контуры", .panel = "GlowSPanel"},
});

// ---- "Природные"
constexpr auto kNatural = std::to_array<EffectItem>({
    {.caption = "Луна и звёзды", .thumbnailCount = 12, .setupPage = S::Stars, .thumbnailRoutine = starsThumbnail,
     .applyRoutine = starsApply},
    {.caption = "Дождь, снег и облака", .thumbnailCount = 12, .setupPage = S::Atmos,
     .thumbnailRoutine = atmosphereThumbnail, .applyRoutine = atmosphereApply},
    {.caption = "Огонь и молнии", .thumbnailCount = 12, .setupPage = S::Atmos, .thumbnailRoutine = fireLightThumbnail,
     .applyRoutine = fireLightApply},
    {.caption = "Ночной эффект", .thumbnailCount = 12, .thumbnailRoutine = nightEffectThumbnail,
     .applyRoutine = nightEffectApply},
});

// In category order: the numbers kColourCategory … kNaturalCategory index this table.
constexpr auto kCategories = std::to_array<EffectCategory>({
    {.caption = "Цветовые", .selectorName = "ColorModa", .stripName = "ColorPR", .menuCommand = "ColorM", .items = kColour},
    {.caption = "Световые", .selectorName = "SvetoModa", .stripName = "SvetaPR", .menuCommand = "SvetoM", .items = kLight},
    {.caption = "Геометрические", .selectorName = "GeomModa", .stripName = "GeomPR", .menuCommand = "GeomM",
     .items = kGeometric},
    {.caption = "Базовые", .selectorName = "BasaModa", .stripName = "BasaPR", .menuCommand = "BasaM", .items = kBasic},
    {.caption = "Составные", .selectorName = "CompModa", .stripName = "CompPR", .menuCommand = "CompM",
     .items = kComposite},
    {.caption = "Стилизация", .selectorName = "StyleModa", .stripName = "StylePR", .menuCommand = "StyleM",
     .items = kStylisation},
    {.caption = "Природные", .selectorName = "NaturModa", .stripName = "NaturPR", .menuCommand = "NaturM",
     .items = kNatural},
});
// The table must have exactly kCategoryCount rows, because the category constants index it and
// selectorCaptions sizes its array by that count; adding or removing a category without changing
// kCategoryCount stops the build here.
static_assert(kCategories.size() == kCategoryCount);

// The Effects menu's order of entries.
constexpr int kMenuLayout[] = {kBasicCategory,      kColourCategory,      kLightCategory,
                               kMenuSeparator,      kGeometricCategory,   kStylisationCategory,
                               kCompositeCategory,  kNaturalCategory,     kMenuSeparator,
                               kCatalogueEntry};

// "Cветовые" begins with a Latin C on the catalogue's button, as it always has.
constexpr auto kCatalogue = std::to_array<CatalogueButton>({
    {.caption = "Cветовые", .category = kLightCategory},
    {.caption = "Цветовые", .category = kColourCategory},
    {.caption = "Базовые", .category = kBasicCategory},
    {.caption = "Геометрические", .category = kGeometricCategory},
    {.caption = "Составные", .category = kCompositeCategory},
    {.caption = "Стилизация", .category = kStylisationCategory},
    {.caption = "Природные", .category = kNaturalCategory},
    {.caption = "Монтаж", .category = -1},
});

// A whole number in [0, count − 1] written in decimal, or −1.
int indexFromText(std::string_view text, std::size_t count) {
  // Starts at −1 so that a failed parse, which leaves n unchanged, can never pass as a valid
  // index.
  int n = -1;
  // The whole text is parsed as a decimal int; from_chars takes no leading spaces or '+', so "+3"
  // or " 3" fail, while a leading '-' parses and is then refused by the n < 0 test.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // With count 7: "3" gives 3; "3x" stops early and fails the end test; "7" and "07" are out of
  // range; "" and "99999999999" set an error; "-1" parses to a negative number; all of these give
  // −1.
  if (error != std::errc() || end != text.data() + text.size() || n < 0 || static_cast<std::size_t>(n) >= count) {
    return -1;
  }
  return n;
}

}  // namespace

// The span views the constexpr table directly, so it stays valid for the whole run.
std::span<const EffectCategory> effectCategories() { return kCategories; }

const EffectCategory& effectCategory(int category) {
  // This is the one range check on category numbers: effectItem, selectorCaptions and
  // findEffectItem all call it, so a bad category throws here, before any item is looked at.
  if (category < 0 || category >= kCategoryCount) throw std::out_of_range("нет такой категории эффектов");
  return kCategories[static_cast<std::size_t>(category)];
}

const EffectItem& effectItem(int category, int item) {
  const EffectCategory& c = effectCategory(category);
  // The item range comes from the category's own span, because categories hold different numbers
  // of effects (3 to 7 here).
  if (item < 0 || item >= static_cast<int>(c.items.size())) throw std::out_of_range("нет такого эффекта");
  return c.items[static_cast<std::size_t>(item)];
}

std::span<const std::string_view> categoryCaptions() {
  // The list is built once, on the first call, and kept in a function-local static, so the
  // returned span stays valid for the rest of the program; later calls only return it.
  static const std::vector<std::string_view> captions = [] {
    std::vector<std::string_view> list;
    for (const EffectCategory& c : kCategories) list.push_back(c.caption);
    return list;
  }();
  return captions;
}

std::span<const std::string_view> selectorCaptions(int category) {
  // A list is built for every category on the first call, whatever category was asked for, each in
  // the item order of the catalogue rows.
  static const std::array<std::vector<std::string_view>, kCategoryCount> captions = [] {
    std::array<std::vector<std::string_view>, kCategoryCount> lists;
    for (std::size_t c = 0; c < kCategories.size(); ++c) {
      for (const EffectItem& item : kCategories[c].items) lists[c].push_back(item.caption);
    }
    return lists;
  }();
  // The lists are already built, so this call only checks the range; without it an out-of-range
  // category would index past the array instead of throwing std::out_of_range.
  effectCategory(category);  // throws for a category that does not exist
  return captions[static_cast<std::size_t>(category)];
}

int findEffectCategory(std::string_view text) {
  // The number is tried first, so text made only of digits is always read as an index, never as a
  // caption. For example "3" gives the "Базовые" category, and "9" falls through to the name
  // search, which finds nothing.
  if (const int n = indexFromText(text, kCategories.size()); n >= 0) return n;
  for (std::size_t i = 0; i < kCategories.size(); ++i) {
    // Only the caption and the selector's name are matched, exactly and case-sensitively; the
    // strip name or the menu command (such as "ColorPR" or "ColorM") gives −1.
    if (kCategories[i].caption == text || kCategories[i].selectorName == text) return static_cast<int>(i);
  }
  return -1;
}

int findEffectItem(int category, std::string_view text) {
  // A category that does not exist throws here instead of returning −1; only the effect text can
  // fail softly.
  const std::span<const EffectItem> items = effectCategory(category).items;
  if (const int n = indexFromText(text, items.size()); n >= 0) return n;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Effects are matched by caption alone, and the first match in item order wins.
    if (items[i].caption == text) return static_cast<int>(i);
  }
  return -1;
}

std::span<const EffectsMenuEntry> effectsMenuEntries() {
  // Built once, like the caption lists: seven category entries, two separators and the catalogue
  // entry, in the order kMenuLayout gives.
  static const std::vector<EffectsMenuEntry> entries = [] {
    std::vector<EffectsMenuEntry> list;
    for (const int target : kMenuLayout) {
      if (target == kMenuSeparator) {
        // A separator has an empty caption and an empty command; callers must tell it apart by its
        // category value, kMenuSeparator, or by the empty command.
        list.push_back({{}, {}, kMenuSeparator});
      } else if (target == kCatalogueEntry) {
        list.push_back({"Каталог эффектов", "CatEfM", kCatalogueEntry});
      } else {
        // Every value in kMenuLayout other than the two markers is a category constant, so this
        // lookup does not throw; a new marker value must get its own branch above, or it would
        // reach here and throw.
        const EffectCategory& c = effectCategory(target);
        list.push_back({c.caption, c.menuCommand, target});
      }
    }
    return list;
  }();
  return entries;
}

// These are the constexpr rows in button order; a button with category −1 stands for the Montage
// page, not for an effect category.
std::span<const CatalogueButton> catalogueButtons() { return kCatalogue; }

}  // namespace virmeya

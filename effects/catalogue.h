// The effect catalogue: seven categories, their effects, how each effect fills its strip of
// thumbnails (or which panel it shows) and what Apply runs for it. The one registry that the page,
// Apply, the command line and the tests iterate.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

#include "effects/content_root.h"
#include "algorithms/progress.h"
#include "imaging/bitmap.h"
#include "imaging/layered_image.h"

namespace virmeya {

struct EffectsPanel;
struct FilterSetupValues;

// Everything a routine reads besides its target.
struct EffectRun {
  int variant = 0;          // the thumbnail index: j while filling a strip, a on Apply
  bool thumbnail = false;   // a thumbnail (the "Small" overlays, no progress) or the photo
  const EffectsPanel* panel = nullptr;
  const FilterSetupValues* setup = nullptr;
  const ContentRoot* content = nullptr;
  Progress* progress = nullptr;  // the photo's progress bar; null for thumbnails
  std::optional<std::uint64_t> seed = std::nullopt;  // for the effects that draw random numbers; none: the clock
};

// Runs on one thumbnail in place (it may change the thumbnail's size).
using ThumbnailRoutine = void (*)(Bitmap& target, const EffectRun& run);
// Runs on the document: changes layer 0 in place, or adds layers and merges them, returning with
// layer 0 alone.
using ApplyRoutine = void (*)(LayeredImage& document, const EffectRun& run);

// FilterSetup page numbers.
enum class SetupPage : int { None = -1, Lights = 0, Night = 1, ColorLights = 2, Gradient = 3, Spot = 4, Stars = 5, Atmos = 6 };

struct EffectItem {
  std::string_view caption;
  int thumbnailCount = 0;          // N; 0 for an effect that shows a panel instead
  std::string_view panel = {};     // the panel's name, empty for strip effects
  SetupPage setupPage = SetupPage::None;  // ButSetup is enabled exactly when this is not None
  ThumbnailRoutine thumbnailRoutine = nullptr;  // null until the effect's family is built
  ApplyRoutine applyRoutine = nullptr;          // likewise

  bool showsPanel() const noexcept { return thumbnailCount == 0; }
  bool setupEnabled() const noexcept { return setupPage != SetupPage::None; }
  bool available() const noexcept { return applyRoutine != nullptr; }
};

struct EffectCategory {
  std::string_view caption;       // the tab's caption (and the Effects menu entry's)
  std::string_view selectorName;  // ColorModa, SvetoModa, …
  std::string_view stripName;     // ColorPR, SvetaPR, …
  std::string_view menuCommand;   // the Effects menu entry that opens the tab: ColorM, SvetoM, …
  std::span<const EffectItem> items;
};

inline constexpr int kColourCategory = 0, kLightCategory = 1, kGeometricCategory = 2, kBasicCategory = 3,
                     kCompositeCategory = 4, kStylisationCategory = 5, kNaturalCategory = 6;
inline constexpr int kCategoryCount = 7;

std::span<const EffectCategory> effectCategories();
const EffectCategory& effectCategory(int category);  // throws std::out_of_range
const EffectItem& effectItem(int category, int item);  // throws std::out_of_range

// The captions of the tabs in category order, and of one category's selector items in item order
// (both read from the catalogue rows; the spans live as long as the program).
std::span<const std::string_view> categoryCaptions();
std::span<const std::string_view> selectorCaptions(int category);

// A category by its number, its caption ("Цветовые") or its selector's name ("ColorModa"); an effect
// of a category by its number or its caption. −1 when there is none.
int findEffectCategory(std::string_view text);
int findEffectItem(int category, std::string_view text);

// The Effects menu in menu order: the category entries ("Базовые", "Цветовые", …), separators
// (empty command) and "Каталог эффектов" (category kCatalogueEntry).
inline constexpr int kMenuSeparator = -1, kCatalogueEntry = -2;
struct EffectsMenuEntry {
  std::string_view caption;
  std::string_view command;  // the action's name
  int category;              // the tab it opens, or kMenuSeparator / kCatalogueEntry
};
std::span<const EffectsMenuEntry> effectsMenuEntries();

// The effect catalogue's buttons, row by row; target −1 is the Montage page.
struct CatalogueButton {
  std::string_view caption;
  int category;
};
std::span<const CatalogueButton> catalogueButtons();

// The message an effect whose family is not built yet gives when applied.
inline constexpr const char* kNotAvailableYet = "Этот эффект пока недоступен";

// Thrown by a routine for a setting whose algorithm is not built yet.
class EffectUnavailable : public std::runtime_error {
 public:
  EffectUnavailable() : std::runtime_error(kNotAvailableYet) {}
};

}  // namespace virmeya

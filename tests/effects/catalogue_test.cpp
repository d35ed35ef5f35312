// The catalogue tables and the control tables of the Effects page and of the settings dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "effects/catalogue.h"
#include "effects/effects_panel.h"
#include "effects/filter_setup.h"

namespace virmeya {
namespace {

TEST(Catalogue, EffectsAreFoundByNumberCaptionOrSelectorName) {
  struct Case {
    const char* category;
    const char* item;
    int wantCategory, wantItem;
  };
  // A category is found by its number, its caption or its selector name. An item is found by
  // number or caption only within that category. Matching is exact, so a lowercase caption, an
  // empty string and "1x" all fail. "Эффект шума" belongs to Базовые, not Цветовые, and item 5 is
  // past the end of Цветовые.
  const Case cases[] = {
      {"0", "4", kColourCategory, 4},
      {"Базовые", "Эффект шума", kBasicCategory, 4},
      {"StyleModa", "Светящиеся контуры", kStylisationCategory, 6},
      {"Природные", "0", kNaturalCategory, 0},
      {"7", "0", -1, -1},
      {"-1", "0", -1, -1},
      {"Цветовые", "5", kColourCategory, -1},
      {"Цветовые", "Эффект шума", kColourCategory, -1},
      {"цветовые", "0", -1, -1},
      {"", "0", -1, -1},
      {"1x", "0", -1, -1},
  };
  for (const Case& c : cases) {
    const int category = findEffectCategory(c.category);
    EXPECT_EQ(category, c.wantCategory) << c.category;
    if (category >= 0) {
      EXPECT_EQ(findEffectItem(category, c.item), c.wantItem) << c.category << " › " << c.item;
    }
  }
}

TEST(Catalogue, SelectorAndTabCaptionsFollowTheRows) {
  const auto categories = effectCategories();
  // The tab captions and each selector's captions are read from the same rows. A category number
  // past the end throws instead of returning an empty list.
  ASSERT_EQ(categoryCaptions().size(), categories.size());
  for (std::size_t c = 0; c < categories.size(); ++c) {
    EXPECT_EQ(categoryCaptions()[c], categories[c].caption);
    const auto captions = selectorCaptions(static_cast<int>(c));
    ASSERT_EQ(captions.size(), categories[c].items.size());
    for (std::size_t i = 0; i < captions.size(); ++i) EXPECT_EQ(captions[i], categories[c].items[i].caption);
  }
  EXPECT_THROW(selectorCaptions(kCategoryCount), std::out_of_range);
}

TEST(Catalogue, EveryEffectHasAStripOrAPanelWithControlsAndItsSetupPageHasControls) {
  const auto panel = effectsPanelControls();
  const auto setup = filterSetupControls();
  auto hasGroup = [](auto table, std::string_view group) {
    return std::any_of(table.begin(), table.end(), [&](const auto& c) { return c.group == group; });
  };
  for (const EffectCategory& category : effectCategories()) {
    for (const EffectItem& item : category.items) {
      // An item either shows a panel, which must have at least one control and no thumbnail
      // routine, or shows a strip with at least one thumbnail and no panel. An item whose setup is
      // enabled must point at an existing page that has controls.
      if (item.showsPanel()) {
        EXPECT_FALSE(item.panel.empty()) << item.caption;
        EXPECT_TRUE(hasGroup(panel, item.panel)) << item.caption << ": no control on " << item.panel;
        EXPECT_EQ(item.thumbnailRoutine, nullptr) << item.caption;
      } else {
        EXPECT_GT(item.thumbnailCount, 0) << item.caption;
        EXPECT_TRUE(item.panel.empty()) << item.caption;
      }
      if (item.setupEnabled()) {
        const auto pages = filterSetupPageCaptions();
        const auto page = static_cast<std::size_t>(item.setupPage);
        ASSERT_LT(page, pages.size()) << item.caption;
        EXPECT_TRUE(hasGroup(setup, pages[page])) << item.caption;
      }
    }
  }
}

TEST(Catalogue, EveryColourEffectIsAvailable) {
  // All five colour effects, items 0 to 4, have a thumbnail routine.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(effectItem(0, i).available());
    EXPECT_NE(effectItem(0, i).thumbnailRoutine, nullptr);
  }
  EXPECT_THROW(effectItem(7, 0), std::out_of_range);
  // Item 3 is past the end of category 2, just as category 7 is past the end of the catalogue.
  EXPECT_THROW(effectItem(2, 3), std::out_of_range);
}

TEST(Catalogue, TheMenuOpensEveryCategoryOnceAndTheCatalogueButtonsTargetThem) {
  std::multiset<int> opened;
  std::set<std::string_view> commands;
  for (const EffectsMenuEntry& e : effectsMenuEntries()) {
    // Separators are skipped before the command check, so they may repeat. Every other command,
    // including the catalogue entry's, must be unique.
    if (e.category == kMenuSeparator) continue;
    EXPECT_TRUE(commands.insert(e.command).second) << e.command;
    if (e.category == kCatalogueEntry) continue;
    opened.insert(e.category);
    EXPECT_EQ(e.caption, effectCategory(e.category).caption);
    EXPECT_EQ(e.command, effectCategory(e.category).menuCommand);
  }
  for (int c = 0; c < kCategoryCount; ++c) EXPECT_EQ(opened.count(c), 1u) << c;
  // The catalogue entry must be the last one in the menu.
  EXPECT_EQ(effectsMenuEntries().back().category, kCatalogueEntry);
  std::multiset<int> targets;
  for (const CatalogueButton& b : catalogueButtons()) targets.insert(b.category);
  // There must be one catalogue button per category, plus exactly one with category −1.
  for (int c = -1; c < kCategoryCount; ++c) EXPECT_EQ(targets.count(c), 1u) << c;
}

// The state structs start from their tables, and every control sits on a page or panel that exists.
template <class State>
void expectStartsFromItsTable(std::span<const Control<State>> table) {
  // A default-constructed state must already hold every control's initial value, which must lie
  // within that control's range.
  const State initial;
  std::set<std::string_view> names;
  for (const Control<State>& c : table) {
    EXPECT_TRUE(names.insert(c.name).second) << "twice: " << c.name;
    EXPECT_EQ(controlValue(initial, c), c.initial) << c.name;
    EXPECT_GE(c.initial, c.minimum) << c.name;
    EXPECT_LE(c.initial, c.maximum) << c.name;
    // Exactly one of the two field pointers is set, so each control reads either an int or a bool.
    EXPECT_NE(c.intField == nullptr, c.boolField == nullptr) << c.name;
    if (c.kind == ControlKind::Choice) {
      // A choice's values 0 to maximum index its captions, so the count must be maximum + 1.
      EXPECT_EQ(c.maximum + 1, static_cast<int>(c.items.size())) << c.name;
    }
  }
  // resetToInitial undoes any change.
  State changed = initial;
  // Every bool is flipped and every int raised by one, so all fields differ from their initial
  // values before the reset puts them back.
  for (const Control<State>& c : table) {
    if (c.boolField) {
      changed.*c.boolField = !(changed.*c.boolField);
    } else {
      changed.*c.intField += 1;
    }
  }
  resetToInitial(changed, table);
  for (const Control<State>& c : table) EXPECT_EQ(controlValue(changed, c), c.initial) << c.name;
}

TEST(FilterSetup, StartsFromItsTableAndEveryControlIsOnAPage) {
  expectStartsFromItsTable(filterSetupControls());
  const auto pages = filterSetupPageCaptions();
  for (const auto& c : filterSetupControls()) {
    // Every setup control must name one of the page captions as its group.
    EXPECT_NE(std::find(pages.begin(), pages.end(), c.group), pages.end()) << c.name;
  }
  EXPECT_EQ(findControl(filterSetupControls(), "SvetMode")->items[1], "Направленный свет");
}

TEST(EffectsPanelControls, StartFromTheirTable) {
  expectStartsFromItsTable(effectsPanelControls());
  const auto table = effectsPanelControls();
  // The selectors' and the tabs' ranges follow the catalogue.
  EXPECT_EQ(findControl(table, "MegaTabs")->maximum, kCategoryCount - 1);
  for (const EffectCategory& c : effectCategories()) {
    EXPECT_EQ(findControl(table, c.selectorName)->maximum + 1, static_cast<int>(c.items.size())) << c.selectorName;
  }
}

TEST(EffectsPanelControls, RangesAndStartValuesOfThePanels) {
  const auto table = effectsPanelControls();
  EXPECT_EQ(findControl(table, "OpasBar")->maximum, 255);
  EXPECT_EQ(findControl(table, "NoiseLev")->maximum, 225);
  EXPECT_EQ(findControl(table, "CubPos")->initial, 200);
  EXPECT_EQ(findControl(table, "SGlowCont")->minimum, -200);
  EXPECT_EQ(findControl(table, "AreaBox")->items[6], "Границы с контуром");
  EXPECT_EQ(findControl(table, "StyleModa")->maximum, 6);
}

TEST(EffectsPanelControls, SettingValuesRespectsRangesAndRadioGroups) {
  EffectsPanel p;
  const auto table = effectsPanelControls();
  // 256 is above OpasBar's maximum and is refused. 255, the maximum itself, is accepted and
  // stored.
  EXPECT_FALSE(setControlValue(p, table, *findControl(table, "OpasBar"), 256));
  EXPECT_TRUE(setControlValue(p, table, *findControl(table, "OpasBar"), 255));
  EXPECT_EQ(p.opasBar, 255);
  // NoiseC and NoiseW form a radio group, so setting one clears the other.
  EXPECT_TRUE(setControlValue(p, table, *findControl(table, "NoiseC"), 1));
  EXPECT_FALSE(p.noiseW);
  EXPECT_TRUE(p.noiseC);
  // Choosing text for the pen enables loading the text and disables the fill colour.
  EXPECT_TRUE(setControlValue(p, table, *findControl(table, "PenDText"), 1));
  EXPECT_TRUE(p.loadPTextEnabled());
  EXPECT_FALSE(p.zalColaEnabled());
  // Values are parsed by kind: a hex colour, a choice caption giving its index (Центр is 3), or a
  // signed number. Text that is not a number gives no value.
  EXPECT_EQ(parseControlValue(*findControl(table, "PenCola"), "#FF8000"), 0xFF8000);
  EXPECT_EQ(parseControlValue(*findControl(table, "AreaBox"), "Центр"), 3);
  EXPECT_EQ(parseControlValue(*findControl(table, "SGlowCont"), "-17"), -17);
  EXPECT_EQ(parseControlValue(*findControl(table, "SGlowCont"), "x"), std::nullopt);
}

TEST(EffectsPanelControls, OpacityEnablingFollowsTheArea) {
  EffectsPanel p;
  EXPECT_TRUE(p.opasCheckEnabled());
  // The bar is enabled only once the check box is ticked, and opacity takes effect only when the
  // bar is above 0.
  EXPECT_FALSE(p.opasBarEnabled());
  p.opasCheck = true;
  EXPECT_TRUE(p.opasBarEnabled());
  EXPECT_FALSE(p.opacityActive());  // OpasBar at 0
  p.opasBar = 10;
  EXPECT_TRUE(p.opacityActive());
  // Area 3, Центр, disables both opacity controls and turns opacity off even though it stays
  // checked at 10.
  p.areaBox = 3;
  EXPECT_FALSE(p.opasCheckEnabled());
  EXPECT_FALSE(p.opasBarEnabled());
  EXPECT_FALSE(p.opacityActive());
}

}  // namespace
}  // namespace virmeya

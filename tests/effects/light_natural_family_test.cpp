// The light and natural items as the page and Apply run them: the thumbnails' fixed values, Apply
// reading the settings dialog, the overlay sets they read and a missing overlay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "effects/apply.h"
#include "effects/thumbnails.h"
#include "imaging/codecs/codecs.h"

namespace virmeya {
namespace {

// Builds a Bgr with all three channels set to v after an 8-bit cast; every call here passes a
// value within 0..255.
Bgr grey(int v) { return Bgr{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

// Catalogue positions.
constexpr int kNightGlows = 0, kLights = 1, kSpecLights = 2, kColourLights = 3, kSpot = 4;
// Item positions inside kNaturalCategory; the list above indexes items of kLightCategory. The
// tests pair each one with its category constant.
constexpr int kStars = 0, kAtmosphere = 1, kFire = 2, kNight = 3;

// Each test gets its own content directory under the system temp directory, named after the
// running test. The fields are read through context(), which builds a fresh EffectContext on every
// call. That is why a change to setup made between two calls is seen by the next thumbnail or
// apply.
struct Family : ::testing::Test {
  Family() {
    content.dir = std::filesystem::temp_directory_path() /
                  (std::string("virmeya-light-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing the directory first means a directory left from an earlier run cannot supply an
    // overlay. The missing-overlay test depends on that.
    std::filesystem::remove_all(content.dir);
  }
  ~Family() override { std::filesystem::remove_all(content.dir); }

  // Overlay 0 of a set, the same flat colour at both sizes.
  void putOverlay(std::string_view kind, Bgr colour) {
    // Writes overlay 0 at both sizes, 8 × 6 and a small 4 × 3, so each test works whichever size
    // the thumbnail path or the Apply path reads.
    for (bool small : {false, true}) {
      const auto path = content.overlay(kind, small, 0);
      std::filesystem::create_directories(path.parent_path());
      // PNG is lossless, so the flat colour comes back exactly. The exact pixel expectations below
      // rely on that.
      const auto bytes = encodePicture(Bitmap(small ? 4 : 8, small ? 3 : 6, colour), PictureFormat::Png);
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  EffectContext context() { return EffectContext{panel, setup, content}; }
  Bgr thumbnail(int category, int item, Bgr photo) {
    // Uses variant 0 on a flat 10 × 10 photo and reads the centre pixel, so the edges of any
    // overlay scaling play no part.
    return makeThumbnail(Bitmap(10, 10, photo), category, item, 0, context()).pixel(5, 5);
  }
  Bgr applied(int category, int item, Bgr photo) {
    LayeredImage doc;
    const Bitmap committed(10, 10, photo);
    // Starts from an empty document. A refusal fails the test with its message; otherwise the
    // result is read from the document's photo.
    const ApplyOutcome outcome = applyEffect(doc, committed, EffectChoice{category, item, 0}, context());
    EXPECT_TRUE(outcome) << outcome.message;
    return doc.photo().bitmap.pixel(5, 5);
  }

  EffectsPanel panel;
  FilterSetupValues setup;
  ContentRoot content;
};

// Thumbnails ignore svetMode (3 here) and add half of 255. Apply adds svetBrid percent of 255:
// 76.5 is 30 % and 114.75 is 45 %. The halves in these expectations land on 128 and 76.
TEST_F(Family, LightThumbnailsAreAlwaysAdditiveAtBrightness50AndApplyFollowsTheDialog) {
  putOverlay(kLightsKind, kWhite);
  putOverlay(kSpecLightsKind, kWhite);
  setup.svetMode = 3;
  EXPECT_EQ(thumbnail(kLightCategory, kLights, grey(100)), grey(228));  // + round(127.5)
  EXPECT_EQ(thumbnail(kLightCategory, kSpecLights, grey(100)), grey(228));
  setup.svetMode = 1;  // "Направленный свет" at SvetBrid 30: the copy 174, merged by lighten at 255
  // The copy is 74 above the photo. Lighten at weight 255 keeps floor(255 · 74 / 256) = 73 of
  // that, giving 173.
  EXPECT_EQ(applied(kLightCategory, kLights, grey(100)), grey(100 + 255 * 74 / 256));
  setup.svetMode = 0;
  EXPECT_EQ(applied(kLightCategory, kSpecLights, grey(100)), grey(176));  // + round(76.5)
  setup.svetBrid = 45;
  EXPECT_EQ(applied(kLightCategory, kLights, grey(100)), grey(215));  // + round(114.75)
}

// Every darkening here takes 1.8 per unit: thumbnails fix it at 80 (250 − 144 = 106) or 110 for
// the spot (250 − 198 = 52). Apply uses the dialog's 40 (250 − 72 = 178).
TEST_F(Family, OffsetThumbnailsUseTheirFixedDarkeningAndApplyTheDialogs) {
  putOverlay(kNightKind, kBlack);
  putOverlay(kSpotKind, kBlack);
  putOverlay(kStarsKind, kBlack);
  setup.darkBrid = 40;
  setup.spotDark = 40;
  setup.starsDark = 40;
  EXPECT_EQ(thumbnail(kLightCategory, kNightGlows, grey(250)), grey(106));  // darkening 80: −144
  EXPECT_EQ(thumbnail(kLightCategory, kSpot, grey(250)), grey(52));         // 110: −198
  EXPECT_EQ(thumbnail(kNaturalCategory, kStars, grey(250)), grey(106));     // 80
  EXPECT_EQ(applied(kLightCategory, kNightGlows, grey(250)), grey(178));    // 40: −72
  EXPECT_EQ(applied(kLightCategory, kSpot, grey(250)), grey(178));
  EXPECT_EQ(applied(kNaturalCategory, kStars, grey(250)), grey(178));
  setup.darkAllBrid = 31;
  setup.spotBrid = 31;
  setup.starsBrid = 31;
  // 100 − 72 = 28 after darkening 40. The brightness 31 then multiplies by 1.31, giving 36.68,
  // which becomes 37.
  EXPECT_EQ(applied(kLightCategory, kNightGlows, grey(100)), grey(37));  // 28 · 1.31 = 36.68
  EXPECT_EQ(applied(kLightCategory, kSpot, grey(100)), grey(37));
  EXPECT_EQ(applied(kNaturalCategory, kStars, grey(100)), grey(37));
}

// The same overlay is scaled differently: the thumbnail's fixed brightness 0 gives half of each
// channel, while colorBrid 80 gives nine tenths. Setting colorNat switches Apply to the tint shown
// below.
TEST_F(Family, ColourLightsThumbnailsAtBrightness0AndApplyWithColorBrid) {
  putOverlay(kColorLightsKind, rgb(200, 100, 0));
  setup.colorBrid = 80;
  EXPECT_EQ(thumbnail(kLightCategory, kColourLights, grey(100)), rgb(100, 50, 0));
  EXPECT_EQ(applied(kLightCategory, kColourLights, grey(100)), rgb(180, 90, 0));
  setup.colorNat = true;  // the offset tint at strength 80
  EXPECT_EQ(applied(kLightCategory, kColourLights, grey(100)), rgb(116, 36, 0));
}

// With atmDark at 50, the atmosphere thumbnail stays at 100 while the fire thumbnail drops to 50.
// Apply darkens both. At atmDark 3, both Apply and the fire thumbnail leave the grey unchanged.
TEST_F(Family, RainThumbnailsNeverDarkenFireThumbnailsFollowAtmDark) {
  putOverlay(kAtmosKind, kBlack);
  putOverlay(kFireLightKind, kBlack);
  setup.atmDark = 50;
  EXPECT_EQ(thumbnail(kNaturalCategory, kAtmosphere, grey(100)), grey(100));
  EXPECT_EQ(thumbnail(kNaturalCategory, kFire, grey(100)), grey(50));
  EXPECT_EQ(applied(kNaturalCategory, kAtmosphere, grey(100)), grey(50));
  EXPECT_EQ(applied(kNaturalCategory, kFire, grey(100)), grey(50));
  setup.atmDark = 3;
  EXPECT_EQ(applied(kNaturalCategory, kAtmosphere, grey(100)), grey(100));
  EXPECT_EQ(thumbnail(kNaturalCategory, kFire, grey(100)), grey(100));
}

// No overlay is written. The EXPECT_TRUE inside applied would catch a refusal here.
TEST_F(Family, NightEffectNeedsNoContent) {
  EXPECT_EQ(thumbnail(kNaturalCategory, kNight, kWhite), rgb(105, 105, 145));
  EXPECT_EQ(applied(kNaturalCategory, kNight, kWhite), rgb(105, 105, 145));
}

// Runs every overlay-reading item with variant 5, which is never written. It tries svetMode 0 and
// 2 because the light items read it. Apply must refuse and name kind/5.jpg, built with
// std::filesystem so the separator matches. The existing 4 × 4 photo must stay untouched and no
// layer may be added.
TEST_F(Family, AMissingOverlayLeavesThePhotoAndNamesTheFile) {
  struct Item { int category, item; std::string_view kind; };
  for (const Item& i : {Item{kLightCategory, kNightGlows, kNightKind}, Item{kLightCategory, kLights, kLightsKind},
                        Item{kLightCategory, kSpecLights, kSpecLightsKind}, Item{kLightCategory, kColourLights, kColorLightsKind},
                        Item{kLightCategory, kSpot, kSpotKind}, Item{kNaturalCategory, kStars, kStarsKind},
                        Item{kNaturalCategory, kAtmosphere, kAtmosKind}, Item{kNaturalCategory, kFire, kFireLightKind}}) {
    for (int mode : {0, 2}) {
      setup.svetMode = mode;
      LayeredImage doc;
      doc.setPhoto(Bitmap(4, 4, grey(77)));
      const ApplyOutcome outcome = applyEffect(doc, Bitmap(6, 6, grey(99)), EffectChoice{i.category, i.item, 5}, context());
      EXPECT_FALSE(outcome) << i.kind;
      EXPECT_NE(outcome.message.find((std::filesystem::path(std::string(i.kind)) / "5.jpg").string()), std::string::npos)
          << outcome.message;
      EXPECT_TRUE(doc.photo().bitmap.samePixels(Bitmap(4, 4, grey(77)))) << i.kind;
      EXPECT_EQ(doc.layerCount(), 1);
    }
  }
}

// Needs no fixture or content, only the catalogue entries. Fire shares the Atmos page with
// atmosphere, and night has no page, in line with it needing no overlay.
TEST(LightNaturalCatalogue, EveryItemIsBuiltWithItsStripAndSettingsPage) {
  struct Row { int category, item, count; SetupPage page; };
  for (const Row& r : {Row{kLightCategory, kNightGlows, 18, SetupPage::Night}, Row{kLightCategory, kLights, 14, SetupPage::Lights},
                       Row{kLightCategory, kSpecLights, 14, SetupPage::Lights},
                       Row{kLightCategory, kColourLights, 14, SetupPage::ColorLights},
                       Row{kLightCategory, kSpot, 14, SetupPage::Spot}, Row{kNaturalCategory, kStars, 12, SetupPage::Stars},
                       Row{kNaturalCategory, kAtmosphere, 12, SetupPage::Atmos}, Row{kNaturalCategory, kFire, 12, SetupPage::Atmos},
                       Row{kNaturalCategory, kNight, 12, SetupPage::None}}) {
    const EffectItem& item = effectItem(r.category, r.item);
    EXPECT_TRUE(item.available()) << item.caption;
    EXPECT_NE(item.thumbnailRoutine, nullptr) << item.caption;
    EXPECT_EQ(item.thumbnailCount, r.count) << item.caption;
    EXPECT_EQ(item.setupPage, r.page) << item.caption;
  }
}

}  // namespace
}  // namespace virmeya

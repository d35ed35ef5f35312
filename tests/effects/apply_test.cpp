// Apply: the effect from the committed photo, the processing areas and the opacity blend.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "algorithms/colour_effects.h"
#include "effects/apply.h"
#include "effects/thumbnails.h"
#include "imaging/codecs/codecs.h"

namespace virmeya {
namespace {

// Both choices are passed to applyEffect as they stand; solarized() below rebuilds kSolarize20's
// pixels by calling SolarizeEffect directly, so the expected images never come from the code under
// test.
constexpr EffectChoice kSolarize20{0, 4, 0};   // step 20
constexpr EffectChoice kGreyed{0, 3, 0};       // saturation −100

// Each channel is a different linear function of x and y taken mod 256, so neighbouring pixels and
// the three channels differ, and a shifted pixel or swapped channel shows up. For example, (1, 0)
// gives rgb(37, 5, 113).
Bitmap makePhoto(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.setPixel(x, y, rgb(static_cast<std::uint8_t>((x * 37 + y * 11) % 256), static_cast<std::uint8_t>((x * 5 + y * 29) % 256),
                           static_cast<std::uint8_t>((x * 13 + y * 3 + 100) % 256)));
  return b;
}

Bitmap solarized(const Bitmap& photo) {
  // The photo is cloned so the reference photo stays untouched and can still be compared against
  // the result.
  Bitmap b = photo.clone();
  SolarizeEffect(b, 20, false);
  return b;
}

// effect + floor(w · (photo − effect) / 256) per channel.
Bgr blend(Bgr effect, Bgr photo, int w) {
  // Weight 0 gives the effect and weight 255 gives the photo within one level. For example, e =
  // 10, p = 20, w = 255 gives 10 + (2550 >> 8) = 19. With e = 20, p = 10, the shift of −2550
  // floors to −10, giving exactly 10.
  auto one = [w](int e, int p) { return static_cast<std::uint8_t>(e + ((w * (p - e)) >> 8)); };
  return Bgr{one(effect.b, photo.b), one(effect.g, photo.g), one(effect.r, photo.r)};
}

// Each test gets its own content folder named after the test, so masks and overlays written by one
// test never reach another. The panel, setup and content start default-constructed and are changed
// by each test before it calls apply.
struct Fixture : ::testing::Test {
  Fixture() {
    content.dir = std::filesystem::temp_directory_path() /
                  (std::string("virmeya-apply-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing the folder first means files left by an interrupted earlier run cannot supply a
    // mask or overlay that the test expects to be missing.
    std::filesystem::remove_all(content.dir);
  }
  ~Fixture() override { std::filesystem::remove_all(content.dir); }
  void putArea(const char* name, const Bitmap& picture) {
    // content.area gives the file's place in the Area folder, and the folder is created first
    // because the scratch root starts empty.
    const auto path = content.area(name);
    std::filesystem::create_directories(path.parent_path());
    const auto bytes = encodePicture(picture, PictureFormat::Png);  // recognised by content, whatever the name
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ApplyOutcome apply(LayeredImage& doc, const Bitmap& committed, EffectChoice choice) {
    // The context is built from the fixture's current members on every call, so a panel or setup
    // change made between two applies affects only the later one.
    return applyEffect(doc, committed, choice, EffectContext{panel, setup, content});
  }
  EffectsPanel panel;
  FilterSetupValues setup;
  ContentRoot content;
};

// Bands are 0.07 · width rounded half to even. Widths 50 and 150 land on 3.5 and 10.5 and go to
// the even 4 and 10, while 151 gives 10.57 and rounds up to 11. The contour is the band over 20,
// so 30 gives 1.5 → 2 while 50 gives 2.5 → 2.
TEST(BorderArea, BandAndContourWidthsRoundHalvesToEven) {
  struct Case {
    int width, e;
  };
  for (Case c : {Case{7, 0}, Case{8, 1}, Case{50, 4}, Case{100, 7}, Case{150, 10}, Case{151, 11}, Case{6000, 420}}) {
    EXPECT_EQ(borderBand(c.width), c.e) << c.width;
  }
  EXPECT_EQ(contourWidth(10), 0);   // 0.5 → 0
  EXPECT_EQ(contourWidth(11), 1);
  EXPECT_EQ(contourWidth(30), 2);   // 1.5 → 2
  EXPECT_EQ(contourWidth(50), 2);   // 2.5 → 2
  EXPECT_EQ(contourWidth(420), 21);
}

TEST(AreaMasks, FileNamesAreThoseOfTheOppositeRegion) {
  // Borders has no file name because its mask comes from the band width and not from a picture.
  EXPECT_STREQ(areaMaskFile(ProcessingArea::Upper), "Down.jpg");
  EXPECT_STREQ(areaMaskFile(ProcessingArea::Lower), "Up.jpg");
  EXPECT_STREQ(areaMaskFile(ProcessingArea::Centre), "Edges.jpg");
  EXPECT_STREQ(areaMaskFile(ProcessingArea::Oval), "VinMax.jpg");
  EXPECT_STREQ(areaMaskFile(ProcessingArea::Borders), "");
}

TEST_F(Fixture, WholePhotoWithoutOpacityIsTheEffectAlone) {
  // The committed photo and the document's current picture have different sizes. The result must
  // come from the committed photo, replacing the earlier result and leaving a single layer.
  const Bitmap committed = makePhoto(20, 10);
  LayeredImage doc;
  doc.setPhoto(makePhoto(3, 3));  // an earlier, not yet accepted result
  ASSERT_TRUE(apply(doc, committed, kSolarize20));
  EXPECT_TRUE(doc.photo().bitmap.samePixels(solarized(committed)));
  EXPECT_EQ(doc.layerCount(), 1);
  panel.opasCheck = true;  // checked with OpasBar at 0: still no blend
  ASSERT_TRUE(apply(doc, committed, kSolarize20));
  EXPECT_TRUE(doc.photo().bitmap.samePixels(solarized(committed)));
}

TEST_F(Fixture, TwoAppliesInARowShowOnlyTheSecond) {
  const Bitmap committed = makePhoto(16, 9);
  LayeredImage doc;
  // The second apply starts again from the committed photo, not from the greyed result already in
  // the document, so nothing of the first effect survives.
  ASSERT_TRUE(apply(doc, committed, kGreyed));
  ASSERT_TRUE(apply(doc, committed, kSolarize20));
  EXPECT_TRUE(doc.photo().bitmap.samePixels(solarized(committed)));
}

TEST_F(Fixture, OpacityBlendsTheUntouchedPhotoOver) {
  struct Case {
    int opacity, width, height;
  };
  // The weights cover the low end, the middle and the top of the scale. The odd 7 × 5 size checks
  // that the blend does not depend on even dimensions.
  for (const Case& c : {Case{1, 24, 12}, Case{100, 24, 12}, Case{128, 7, 5}, Case{255, 40, 20}}) {
    const Bitmap committed = makePhoto(c.width, c.height);
    const Bitmap effect = solarized(committed);
    panel.opasCheck = true;
    panel.opasBar = c.opacity;
    LayeredImage doc;
    ASSERT_TRUE(apply(doc, committed, kSolarize20));
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const Bgr r = doc.photo().bitmap.pixel(x, y), p = committed.pixel(x, y), e = effect.pixel(x, y);
        ASSERT_EQ(r, blend(e, p, c.opacity)) << "opacity " << c.opacity << " at " << x << "," << y;
        if (c.opacity != 255) continue;
        // At the top of the scale the photo comes back within one level: one below, and only where
        // the photo is brighter than the effect.
        const std::uint8_t rc[] = {r.b, r.g, r.r}, pc[] = {p.b, p.g, p.r}, ec[] = {e.b, e.g, e.r};
        // For example, p = 200, e = 50 gives 50 + floor(255 · 150 / 256) = 199, one below. But p =
        // 50, e = 200 gives 200 + floor(−149.4) = 50, exact.
        for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(rc[ch], pc[ch] > ec[ch] ? pc[ch] - 1 : pc[ch]);
      }
    }
  }
}

TEST_F(Fixture, AreasIgnoreTheOpacity) {
  const Bitmap committed = makePhoto(60, 30);
  // Area 5 is Borders. Once an area is chosen, a checked opacity at 200 must give the same pixels
  // as no opacity.
  panel.areaBox = 5;
  LayeredImage plain;
  ASSERT_TRUE(apply(plain, committed, kSolarize20));
  panel.opasCheck = true;
  panel.opasBar = 200;
  LayeredImage withOpacity;
  ASSERT_TRUE(apply(withOpacity, committed, kSolarize20));
  EXPECT_TRUE(plain.photo().bitmap.samePixels(withOpacity.photo().bitmap));
}

TEST_F(Fixture, BordersKeepTheInnerRectangleIncludingBothCorners) {
  // A portrait photo: e = round(0.07 · 60) = 4 on all four sides, from the width alone.
  const Bitmap committed = makePhoto(60, 100);
  const Bitmap effect = solarized(committed);
  panel.areaBox = 5;
  LayeredImage doc;
  ASSERT_TRUE(apply(doc, committed, kSolarize20));
  const Bitmap& r = doc.photo().bitmap;
  const int e = 4;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 60; ++x) {
      // Both bounds are inclusive, so the kept rectangle runs from 4 to 56 across and 4 to 96
      // down. Column 56 and row 96 still take the photo, and column 3 or 57 takes the effect.
      const bool inside = x >= e && x <= 60 - e && y >= e && y <= 100 - e;
      ASSERT_EQ(r.pixel(x, y), blend(effect.pixel(x, y), committed.pixel(x, y), inside ? 255 : 0)) << x << "," << y;
    }
  }
}

TEST_F(Fixture, BordersOnANarrowPhotoKeepEverything) {
  // Here 0.07 · 7 = 0.49 rounds to 0, so no band exists and every pixel gets weight 255.
  const Bitmap committed = makePhoto(7, 30);  // e = 0: the whole mask is white
  const Bitmap effect = solarized(committed);
  panel.areaBox = 5;
  LayeredImage doc;
  ASSERT_TRUE(apply(doc, committed, kSolarize20));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(doc.photo().bitmap.pixel(x, y), blend(effect.pixel(x, y), committed.pixel(x, y), 255));
}

TEST_F(Fixture, ContourOfZeroWidthEqualsBorders) {
  // The band is 0.07 · 150 = 10.5, which rounds to 10, and the contour is 10 / 20 = 0.5, which
  // rounds to 0.
  const Bitmap committed = makePhoto(150, 40);  // e = 10, v = round(0.5) = 0
  panel.areaBox = 5;
  LayeredImage borders;
  ASSERT_TRUE(apply(borders, committed, kSolarize20));
  // Area 6 is Borders with contour. With a contour of width 0 no white line is drawn, so it must
  // match plain Borders pixel for pixel.
  panel.areaBox = 6;
  LayeredImage contour;
  ASSERT_TRUE(apply(contour, committed, kSolarize20));
  EXPECT_TRUE(borders.photo().bitmap.samePixels(contour.photo().bitmap));
}

TEST_F(Fixture, ContourIsAWhiteLineJustOutsideTheKeptRectangle) {
  // The band is 0.07 · 400 = 28 and the contour 28 / 20 = 1.4, rounded to 1.
  const Bitmap committed = makePhoto(400, 300);  // e = 28, v = round(1.4) = 1
  const Bitmap effect = solarized(committed);
  panel.areaBox = 6;
  LayeredImage doc;
  ASSERT_TRUE(apply(doc, committed, kSolarize20));
  const Bitmap& r = doc.photo().bitmap;
  // Columns 0 to 26 are band, column 27 (e − v) is the left contour, and the kept photo starts at
  // 28. On the right, 373 is the contour and 374 is back in the band.
  EXPECT_EQ(r.pixel(26, 150), effect.pixel(26, 150));  // the effect band
  EXPECT_EQ(r.pixel(27, 150), kWhite);                 // the contour, v = 1 wide
  EXPECT_EQ(r.pixel(373, 150), kWhite);                // W − e + v
  EXPECT_EQ(r.pixel(150, 27), kWhite);
  EXPECT_EQ(r.pixel(150, 273), kWhite);                // H − e + v
  EXPECT_EQ(r.pixel(374, 150), effect.pixel(374, 150));
  // Inside, the photo lies over white at weight 255: white + floor(255 · (p − 255) / 256) = p.
  EXPECT_EQ(r.pixel(28, 150), committed.pixel(28, 150));
  EXPECT_EQ(r.pixel(200, 100), committed.pixel(200, 100));
}

TEST_F(Fixture, MaskFilesAreStretchedWithoutFiltering) {
  Bitmap mask(2, 2);
  // Only the red channel carries the weight; green and blue are fixed at 9 so that a routine
  // reading them would get the wrong result.
  mask.setPixel(0, 0, rgb(0, 9, 9));
  mask.setPixel(1, 0, rgb(255, 9, 9));
  mask.setPixel(0, 1, rgb(100, 9, 9));
  mask.setPixel(1, 1, rgb(200, 9, 9));
  putArea("Down.jpg", mask);
  const Bitmap committed = makePhoto(5, 4);
  const Bitmap effect = solarized(committed);
  // Area 1 is Upper, which reads Down.jpg.
  panel.areaBox = 1;
  LayeredImage doc;
  ASSERT_TRUE(apply(doc, committed, kSolarize20));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      // The source index is x · 2 / 5 and y · 2 / 4 in integer division. Columns 0–2 map to 0,
      // columns 3–4 to 1, rows 0–1 to 0 and rows 2–3 to 1. Each weight is therefore exactly 0,
      // 255, 100 or 200, with no blending between neighbours.
      const int w = mask.pixel(x * 2 / 5, y * 2 / 4).r;  // the red channel is the weight
      ASSERT_EQ(doc.photo().bitmap.pixel(x, y), blend(effect.pixel(x, y), committed.pixel(x, y), w));
    }
  }
  // Given the mask picture directly, areaMask must produce the same nearest-neighbour stretch,
  // with the red value copied into all three channels.
  EXPECT_TRUE(areaMask(ProcessingArea::Upper, 5, 4, &mask).samePixels([&] {
    Bitmap m(5, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        const std::uint8_t v = mask.pixel(x * 2 / 5, y * 2 / 4).r;
        m.setPixel(x, y, Bgr{v, v, v});
      }
    return m;
  }()));
}

TEST_F(Fixture, AMissingMaskChangesNothingAndNamesTheFile) {
  const Bitmap committed = makePhoto(10, 10);
  LayeredImage doc;
  doc.setPhoto(makePhoto(4, 4));
  const Bitmap before = doc.photo().bitmap.clone();
  // Area 4 is Oval, whose VinMax.jpg was never written to this test's folder.
  panel.areaBox = 4;
  const ApplyOutcome outcome = apply(doc, committed, kSolarize20);
  EXPECT_FALSE(outcome);
  EXPECT_NE(outcome.message.find("VinMax.jpg"), std::string::npos);
  // On failure the document keeps the picture it had, even though that picture is a different size
  // from the committed photo.
  EXPECT_TRUE(doc.photo().bitmap.samePixels(before));
}

TEST_F(Fixture, AMissingOverlayChangesNothingAndNamesTheFile) {
  const Bitmap committed = makePhoto(10, 10);
  LayeredImage doc;
  doc.setPhoto(makePhoto(4, 4));
  const Bitmap before = doc.photo().bitmap.clone();
  // No overlay was written, so loading variant 6 fails. The message must name 6.jpg, and the
  // document must stay as it was.
  const ApplyOutcome outcome = apply(doc, committed, EffectChoice{0, 2, 6});
  EXPECT_FALSE(outcome);
  EXPECT_NE(outcome.message.find("6.jpg"), std::string::npos);
  EXPECT_TRUE(doc.photo().bitmap.samePixels(before));
  setup.gradientNat = true;  // the offset tint reads the full-size set
  EXPECT_FALSE(apply(doc, committed, EffectChoice{0, 2, 6}));
  EXPECT_TRUE(doc.photo().bitmap.samePixels(before));
}

TEST_F(Fixture, GradientNatSwitchesToTheOffsetTint) {
  // The second argument false selects the Full set, so the file lands in
  // Data/Full/Gradients/1.jpg.
  std::filesystem::create_directories(content.overlay(kGradientsKind, false, 1).parent_path());
  const auto bytes = encodePicture(Bitmap(4, 4, rgb(255, 180, 0)), PictureFormat::Png);
  std::ofstream(content.overlay(kGradientsKind, false, 1), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const Bitmap committed(6, 6, rgb(100, 100, 100));
  LayeredImage doc;
  ASSERT_TRUE(apply(doc, committed, EffectChoice{0, 2, 1}));
  EXPECT_EQ(doc.photo().bitmap.pixel(3, 3), rgb(128, 90, 0));  // brightness tint: S = 300, x = ½
  setup.gradientNat = true;
  ASSERT_TRUE(apply(doc, committed, EffectChoice{0, 2, 1}));
  // The two expected colours differ, which shows that setting gradientNat switched the tint
  // routine over the same overlay and photo.
  EXPECT_EQ(doc.photo().bitmap.pixel(3, 3), rgb(160, 100, 0));  // offset tint, strength 80
}

TEST_F(Fixture, UnbuiltEffectsAndBadChoicesAreRefused) {
  const Bitmap committed = makePhoto(10, 10);
  LayeredImage doc;
  // The document holds the committed photo, so the final check proves that none of the three
  // refused choices wrote anything.
  doc.setPhoto(committed.clone());
  const ApplyOutcome unbuilt = apply(doc, committed, EffectChoice{5, 0, 3});
  EXPECT_FALSE(unbuilt);
  // An effect that exists in the catalogue but has no routine is refused with the kNotAvailableYet
  // message.
  EXPECT_EQ(unbuilt.message, kNotAvailableYet);
  EXPECT_FALSE(apply(doc, committed, EffectChoice{0, 0, 14}));  // fourteen variants, 0..13
  // Both the variant past the end and the category past the end are refused.
  EXPECT_FALSE(apply(doc, committed, EffectChoice{9, 0, 0}));
  EXPECT_TRUE(doc.photo().bitmap.samePixels(committed));
}

TEST(LimitEffect, AResultOfAnotherSizeMergesOverTheLargerExtent) {
  // An effect that turned the photo: layer 0 is 3 × 5, the committed photo 5 × 3.
  const Bitmap committed = makePhoto(5, 3);
  LayeredImage doc;
  doc.setBackground(rgb(1, 2, 3));
  doc.setPhoto(Bitmap(3, 5, kBlack));
  EffectsPanel panel;
  panel.opasCheck = true;
  panel.opasBar = 128;
  // limitEffect is called directly on a result of another size. The result spans the larger width
  // and the larger height, and any part covered by neither picture takes the background.
  limitEffect(doc, committed, panel, nullptr);
  const Bitmap& r = doc.photo().bitmap;
  ASSERT_EQ(r.width(), 5);
  ASSERT_EQ(r.height(), 5);
  EXPECT_EQ(r.pixel(4, 4), rgb(1, 2, 3));                               // covered by neither
  EXPECT_EQ(r.pixel(0, 4), kBlack);                                     // the effect alone
  EXPECT_EQ(r.pixel(1, 1), blend(kBlack, committed.pixel(1, 1), 128));  // both
  // Where the committed photo lies but the turned result does not, the background stands in for
  // the effect and is blended at weight 128.
  EXPECT_EQ(r.pixel(4, 0), blend(rgb(1, 2, 3), committed.pixel(4, 0), 128));
}

TEST(LimitEffect, AnAreaOverAResultOfAnotherSizeWeighsByItsMask) {
  // "Границы" on a 5-wide photo: e = 0, so the photo's weight is 255 wherever it lies.
  const Bitmap committed = makePhoto(5, 3);
  LayeredImage doc;
  doc.setBackground(rgb(1, 2, 3));
  doc.setPhoto(Bitmap(3, 5, kBlack));
  EffectsPanel panel;
  panel.areaBox = static_cast<int>(ProcessingArea::Borders);
  // A null mask pointer is passed. Borders needs no file, so its mask is built from the band
  // alone.
  limitEffect(doc, committed, panel, nullptr);
  const Bitmap& r = doc.photo().bitmap;
  ASSERT_EQ(r.width(), 5);
  ASSERT_EQ(r.height(), 5);
  EXPECT_EQ(r.pixel(0, 4), kBlack);
  EXPECT_EQ(r.pixel(4, 4), rgb(1, 2, 3));
  EXPECT_EQ(r.pixel(1, 1), blend(kBlack, committed.pixel(1, 1), 255));
  EXPECT_EQ(r.pixel(4, 2), blend(rgb(1, 2, 3), committed.pixel(4, 2), 255));
}

TEST(Thumbnails, BaseSizeAndCellFit) {
  EXPECT_EQ(thumbnailBaseSize(6000, 4000), std::make_pair(200, 133));
  EXPECT_EQ(thumbnailBaseSize(500, 500), std::make_pair(200, 200));
  EXPECT_EQ(thumbnailBaseSize(3000, 4000), std::make_pair(150, 200));
  // Scaling to a longest side of 200 would give 0.4, but the short side is kept at no less than 1.
  EXPECT_EQ(thumbnailBaseSize(10000, 20), std::make_pair(200, 1));
  EXPECT_EQ(stripCellSize(200, 133), std::make_pair(127, 84));
  EXPECT_EQ(stripCellSize(150, 200), std::make_pair(75, 100));
  // A 1 × 1 base grows to a 100 × 100 cell, so cells are scaled up as well as down.
  EXPECT_EQ(stripCellSize(1, 1), std::make_pair(100, 100));
}

TEST(Thumbnails, AStripHoldsOneThumbnailPerVariantInOrder) {
  const Bitmap photo = makePhoto(300, 120);
  EffectsPanel panel;
  FilterSetupValues setup;
  ContentRoot content;
  const EffectContext context{panel, setup, content};
  // Category 0, item 3 gives fourteen saturation variants. The 300 × 120 photo gives a 200 × 80
  // base.
  const StripContent strip = fillStrip(photo, 0, 3, context);
  ASSERT_EQ(strip.thumbnails.size(), 14u);
  EXPECT_TRUE(strip.error.empty());
  const Bitmap base = thumbnailBase(photo);
  EXPECT_EQ(base.width(), 200);
  EXPECT_EQ(base.height(), 80);
  EXPECT_TRUE(strip.thumbnails[5].samePixels(base));  // saturation 0
  Bitmap expected = base.clone();
  SaturationVariant(expected, 9);
  EXPECT_TRUE(strip.thumbnails[9].samePixels(expected));
  // Category 3, item 3 shows a panel instead of a strip, so no thumbnails are made.
  EXPECT_TRUE(fillStrip(photo, 3, 3, context).thumbnails.empty());  // a panel effect
}

TEST(Thumbnails, AMissingOverlayIsReportedOnceAndTheSlotsStayFilled) {
  const Bitmap photo = makePhoto(50, 40);
  EffectsPanel panel;
  FilterSetupValues setup;
  // The folder does not exist, so every overlay read fails. The strip must still give fourteen
  // thumbnails and report the missing Small-set file only once.
  ContentRoot content{std::filesystem::temp_directory_path() / "virmeya-no-content-here"};
  const StripContent strip = fillStrip(photo, 0, 2, EffectContext{panel, setup, content});
  EXPECT_EQ(strip.thumbnails.size(), 14u);
  EXPECT_NE(strip.error.find("Small"), std::string::npos);
}

}  // namespace
}  // namespace virmeya

// The Effects page's model: Apply with its history step, the CommittedImage rule of the selectors,
// missing content, the settings dialog, the ways into the page, and the macro commands.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <sstream>

#include "algorithms/colour_effects.h"
#include "algorithms/noise.h"
#include "imaging/codecs/codecs.h"
#include "workspace/effects_tool.h"
#include "workspace/macro.h"
#include "workspace/studio.h"

using namespace virmeya;

namespace {

// Builds a w × h test photo whose three channels change with x and y, so each effect visibly
// alters it. Values wrap through the uint8_t cast: at x = 39, y = 29 the first channel is 380,
// stored as 124. The third channel, 200 − x, stays within 161..200 for the 40-pixel width used
// here.
Bitmap pattern(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.setPixel(x, y, rgb(std::uint8_t(x * 9 + y), std::uint8_t(y * 7), std::uint8_t(200 - x)));
  return b;
}

// Runs the effect on a clone, so the photo itself stays as the untouched "before" picture. The
// clone becomes the pixels the tool is expected to produce.
Bitmap effectOf(const Bitmap& photo, void (*effect)(Bitmap&)) {
  Bitmap b = photo.clone();
  effect(b);
  return b;
}
// The expected result of thumbnail 0 of the effect the fixture selects. The tests compare layer 0
// with it after an Apply.
void solarize20(Bitmap& b) { SolarizeEffect(b, 20, false); }
// The expected result of thumbnail 0 of effect 3, as used in
// ChangingTheEffectAcceptsTheShownResult.
void greyOut(Bitmap& b) { SaturationVariant(b, 0); }

// Each test starts with the photo opened from a temporary PNG, the Effects page showing, and
// category 0, effect 4 chosen. Every Apply then starts from known pixels.
class EffectsToolTest : public ::testing::Test {
 protected:
  // The tool reference is bound in the initialiser list. This relies on studio being declared, and
  // so constructed, before tool.
  EffectsToolTest() : tool(EffectsTool::of(studio)) {
    studio.setContentRoot(dir.filePath(QStringLiteral("content")));
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    // Writing the pattern to disk and opening it makes the studio's layer 0 hold exactly the
    // photo's pixels.
    writePicture(photo, std::filesystem::path(path.toStdString()));
    EXPECT_TRUE(studio.openPhoto(path).ok());
    // The page is shown before the category and effect are chosen. Strips are only requested while
    // the Effects page is visible, as OpeningAnotherPhotoOnThePageRefillsItsStrip shows.
    studio.showEffectsPage();
    tool.selectCategory(0);
    tool.selectEffect(4);  // "Соляризация"
  }
  // The reference is fetched again on every call, because an Apply can put a new bitmap into layer
  // 0.
  const Bitmap& layer0() const { return studio.image().photo().bitmap; }
  // Runs one macro line against the shared studio and throws its output away. A MacroError thrown
  // by the line reaches the caller, which is how the tests use EXPECT_THROW.
  void run(const char* line) {
    std::ostringstream out, err;
    MacroInterpreter(studio, out, err).runLine(QString::fromUtf8(line));
  }

  QTemporaryDir dir;
  Bitmap photo = pattern(40, 30);
  Studio studio;
  EffectsTool& tool;
};

// The shown result goes into layer 0 while the committed picture keeps the original. The single
// history step is the effect's own, and Cancel takes it back.
TEST_F(EffectsToolTest, ApplyRecordsOneStepAndLeavesCommittedAlone) {
  tool.selectThumbnail(0);
  ASSERT_TRUE(tool.apply());
  EXPECT_TRUE(layer0().samePixels(effectOf(photo, solarize20)));
  EXPECT_TRUE(studio.committedImage().samePixels(photo));
  EXPECT_EQ(studio.undoCaption(), QStringLiteral("Отменить применение эффекта"));
  EXPECT_TRUE(studio.undoMenuEnabled());
  EXPECT_TRUE(studio.modifiedFlag());
  tool.cancel();  // "Отмена" is Undo
  EXPECT_TRUE(layer0().samePixels(photo));
}

// Pointer comparisons on data() tell whether two pictures share one pixel block or hold copies.
TEST_F(EffectsToolTest, CommittedImageSharesThePhotoUntilAnApplyTakesItsBlock) {
  // Opened, the photo is its own committed picture: no copy of it is made.
  const std::uint8_t* opened = layer0().data();
  EXPECT_EQ(studio.committedImage().data(), opened);
  tool.selectThumbnail(0);
  ASSERT_TRUE(tool.apply());
  // The result replaced the photo, whose block the committed picture keeps, pixels unchanged.
  EXPECT_EQ(studio.committedImage().data(), opened);
  EXPECT_TRUE(studio.committedImage().samePixels(photo));
  EXPECT_TRUE(studio.undoImage().samePixels(photo));
  // Accepted, the result is the committed picture in its turn, again without a copy.
  studio.showEditPage();
  EXPECT_EQ(studio.committedImage().data(), layer0().data());
  EXPECT_TRUE(layer0().samePixels(effectOf(photo, solarize20)));
  ASSERT_TRUE(studio.undo());
  EXPECT_EQ(studio.committedImage().data(), layer0().data());
  EXPECT_TRUE(layer0().samePixels(photo));
  // A tool that writes layer 0 itself leaves the committed picture as it was.
  studio.image().photo().bitmap.setPixel(0, 0, Bgr{1, 2, 3});
  EXPECT_NE(studio.committedImage().data(), layer0().data());
  EXPECT_TRUE(studio.committedImage().samePixels(photo));
}

TEST_F(EffectsToolTest, AnApplyAfterAnUndoSavesItsHistoryIntoTheRedoPicturesStorage) {
  // Trying one variant after another (Apply, Undo, Apply) takes no new block for the history.
  tool.selectThumbnail(5);
  ASSERT_TRUE(tool.apply());
  ASSERT_TRUE(studio.undo());
  // After the Undo the applied result sits in the redo storage. Its block address is kept to
  // compare with the next undo picture.
  const std::uint8_t* redoBlock = studio.redoImage().data();
  ASSERT_NE(redoBlock, nullptr);
  tool.selectThumbnail(0);
  ASSERT_TRUE(tool.apply());
  // The second Apply stores its before-picture in that same block, and the redo picture is
  // emptied.
  EXPECT_EQ(studio.undoImage().data(), redoBlock);
  EXPECT_TRUE(studio.undoImage().samePixels(photo));
  EXPECT_TRUE(studio.redoImage().empty());
  EXPECT_FALSE(studio.redoMenuEnabled());
  EXPECT_TRUE(layer0().samePixels(effectOf(photo, solarize20)));
  ASSERT_TRUE(studio.undo());
  EXPECT_TRUE(layer0().samePixels(photo));
}

// Two Applies on the same effect make one history step. A single Undo goes back past both, to the
// opened photo.
TEST_F(EffectsToolTest, TwoAppliesReplaceAndUndoReturnsBeforeBoth) {
  tool.selectThumbnail(5);
  ASSERT_TRUE(tool.apply());
  tool.selectThumbnail(0);
  ASSERT_TRUE(tool.apply());
  EXPECT_TRUE(layer0().samePixels(effectOf(photo, solarize20)));
  ASSERT_TRUE(studio.undo());
  EXPECT_TRUE(layer0().samePixels(photo));
}

TEST_F(EffectsToolTest, ChangingTheEffectAcceptsTheShownResult) {
  tool.selectThumbnail(0);
  ASSERT_TRUE(tool.apply());
  tool.selectEffect(3);  // "Насыщенность": CommittedImage := layer 0
  const Bitmap first = effectOf(photo, solarize20);
  EXPECT_TRUE(studio.committedImage().samePixels(first));
  tool.selectThumbnail(0);
  ASSERT_TRUE(tool.apply());
  EXPECT_TRUE(layer0().samePixels(effectOf(first, greyOut)));
  ASSERT_TRUE(studio.undo());  // removes only the second
  EXPECT_TRUE(layer0().samePixels(first));
}

// Choosing effect 1 requests exactly one strip, for category 0 and item 1. Once it is filled,
// thumbnail 13 is selected, which is the last one: variant 14 is rejected in Macros.
TEST_F(EffectsToolTest, AfterFillingTheLastThumbnailIsSelected) {
  std::vector<std::pair<int, int>> strips;
  QObject::connect(&tool, &EffectsTool::stripRequested, [&](int c, int i) { strips.emplace_back(c, i); });
  tool.selectEffect(1);
  ASSERT_EQ(strips.size(), 1u);
  EXPECT_EQ(strips[0], std::make_pair(0, 1));
  EXPECT_EQ(tool.stripSelection(0), 13);
}

// Opening a photo while the Effects page shows requests the strip of the effect currently chosen,
// (0, 4).
TEST_F(EffectsToolTest, OpeningAnotherPhotoOnThePageRefillsItsStrip) {
  std::vector<std::pair<int, int>> strips;
  QObject::connect(&tool, &EffectsTool::stripRequested, [&](int c, int i) { strips.emplace_back(c, i); });
  const QString other = dir.filePath(QStringLiteral("other.png"));
  writePicture(pattern(30, 40), std::filesystem::path(other.toStdString()));
  ASSERT_TRUE(studio.openPhoto(other).ok());
  ASSERT_EQ(strips.size(), 1u);
  EXPECT_EQ(strips[0], std::make_pair(0, 4));
  // On another page nothing is filled until the Effects page shows again.
  studio.pressPageButton(Page::Edit);
  ASSERT_TRUE(studio.openPhoto(other).ok());
  EXPECT_EQ(strips.size(), 1u);
}

// AreaBox 1 needs a mask named Down.jpg, which is not found under the fixture's content root.
// Apply fails, reports that name once through applyFailed, records no step and leaves layer 0 as
// it was.
TEST_F(EffectsToolTest, AMissingMaskChangesNothingAndRecordsNoStep) {
  QStringList failures;
  QObject::connect(&tool, &EffectsTool::applyFailed, [&](const QString& m) { failures.append(m); });
  ASSERT_TRUE(tool.setControl(QStringLiteral("AreaBox"), 1));
  const ApplyOutcome outcome = tool.apply();
  EXPECT_FALSE(outcome);
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures.at(0).contains(QStringLiteral("Down.jpg")));
  EXPECT_FALSE(studio.undoMenuEnabled());
  EXPECT_TRUE(layer0().samePixels(photo));
}

// With an area chosen, both opacity controls are disabled. This holds even though OpasCheck had
// just been switched on and its bar enabled.
TEST_F(EffectsToolTest, AreasDisableTheOpacity) {
  ASSERT_TRUE(tool.setControl(QStringLiteral("OpasCheck"), 1));
  EXPECT_TRUE(tool.panel().opasBarEnabled());
  ASSERT_TRUE(tool.setControl(QStringLiteral("AreaBox"), 5));
  EXPECT_FALSE(tool.panel().opasCheckEnabled());
  EXPECT_FALSE(tool.panel().opasBarEnabled());
}

// The setup button depends on the effect. Solarisation has no settings page; "Градиенты" opens
// page 3; category 1, effect 2 opens page 0.
TEST_F(EffectsToolTest, SetupButtonAndPages) {
  EXPECT_FALSE(tool.setupEnabled());
  tool.selectEffect(2);  // "Градиенты"
  EXPECT_TRUE(tool.setupEnabled());
  EXPECT_EQ(tool.setupPage(), 3);
  tool.selectCategory(1);
  tool.selectEffect(2);
  EXPECT_EQ(tool.setupPage(), 0);  // "Особое освещение" shares the "Lights" page
  tool.selectCategory(6);
  tool.selectEffect(3);
  EXPECT_FALSE(tool.setupEnabled());  // "Ночной эффект"
}

// Closing the settings dialog with false cancels it: nothing is applied and no undo step appears,
// yet the control keeps the 77 it was given. setControl returns false for 101, out of range, and
// for an unknown name.
TEST_F(EffectsToolTest, SettingsCancelledKeepTheirValueWithoutApplying) {
  tool.selectCategory(1);
  tool.selectEffect(1);
  ASSERT_TRUE(tool.setControl(QStringLiteral("SvetBrid"), 77));
  EXPECT_TRUE(tool.setupClosed(false));
  EXPECT_FALSE(studio.undoMenuEnabled());
  EXPECT_EQ(tool.setup().svetBrid, 77);
  EXPECT_FALSE(tool.setControl(QStringLiteral("SvetBrid"), 101));
  EXPECT_FALSE(tool.setControl(QStringLiteral("NoSuch"), 1));
}

// openCategory switches to the Effects page and its tab. A catalogue macro naming another page
// leaves the Effects category unchanged, while one naming an effects category selects it.
TEST_F(EffectsToolTest, MenuEntriesAndTheCatalogueOpenTheirTab) {
  studio.showEditPage();
  tool.openCategory(3);  // "Базовые"
  EXPECT_EQ(studio.page(), Page::Effects);
  EXPECT_EQ(tool.category(), 3);
  run("catalogue Монтаж");
  EXPECT_EQ(studio.page(), Page::Montage);
  EXPECT_EQ(tool.category(), 3);  // the Effects page is not touched
  run("catalogue Cветовые");
  EXPECT_EQ(studio.page(), Page::Effects);
  EXPECT_EQ(tool.category(), 1);
}

// A studio with no photo records the chosen category but requests no strips.
TEST_F(EffectsToolTest, NoPhotoNoStrips) {
  Studio empty;
  EffectsTool& t = EffectsTool::of(empty);
  int strips = 0;
  QObject::connect(&t, &EffectsTool::stripRequested, [&](int, int) { ++strips; });
  t.selectCategory(3);
  EXPECT_EQ(strips, 0);
  EXPECT_EQ(t.category(), 3);
}

// 4294967373 is 2^32 + 77, so once the seed is taken modulo 2^32 it starts the generator in the
// same state as 77. A negative seed is refused with MacroError.
TEST_F(EffectsToolTest, TheNoiseMacroTakesItsSeedModulo2To32) {
  // White noise at the panel's level 45, the generator started at 77 (2^32 + 77 is the same state).
  Bitmap expected = photo.clone();
  // Builds the expected picture by hand: the same generator and level 45 as the panel, with the
  // true flag the macro's noise also uses.
  Random random(77);
  AddMonoNoise(expected, 45, true, random);
  run("effect category=3 item=4 seed=77");
  EXPECT_TRUE(layer0().samePixels(expected));
  run("effect category=3 item=4 seed=4294967373");
  EXPECT_TRUE(layer0().samePixels(expected));
  EXPECT_THROW(run("effect category=3 item=4 seed=-1"), MacroError);
}

// The effect macro applies variant 0 of solarisation. set writes both panel and settings controls.
// The remaining lines must throw: an out-of-range value, an unknown name, a settings page the
// effect lacks, an unbuilt category and variant 14.
TEST_F(EffectsToolTest, Macros) {
  run("effect category=0 item=4 variant=0");
  EXPECT_TRUE(layer0().samePixels(effectOf(photo, solarize20)));
  run("set AreaBox=5 OpasCheck=1 SvetBrid=40");
  EXPECT_EQ(tool.panel().areaBox, 5);
  EXPECT_TRUE(tool.panel().opasCheck);
  EXPECT_EQ(tool.setup().svetBrid, 40);
  EXPECT_THROW(run("set SvetBrid=0"), MacroError);
  EXPECT_THROW(run("set Nothing=1"), MacroError);
  EXPECT_THROW(run("setup page-ok"), MacroError);  // no settings page for "Соляризация"
  EXPECT_THROW(run("effect category=5 item=0"), MacroError);  // not built yet
  EXPECT_THROW(run("effect category=0 item=0 variant=14"), MacroError);
}

}  // namespace

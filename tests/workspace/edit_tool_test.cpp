// The Edit page's model on a studio: preview steps, the angle box, Apply of every tab with its history
// step, the crop selection and its proportions, Reset, the Image menu's commands, the resize dialog's
// merge step and fields, the auto-enhance variants, and their macros.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sstream>

#include "editing/enhance.h"
#include "imaging/codecs/codecs.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/ops/filters.h"
#include "imaging/ops/geometry.h"
#include "workspace/edit_tool.h"
#include "workspace/effects_tool.h"
#include "workspace/macro.h"
#include "workspace/studio.h"

using namespace virmeya;

namespace {

// Literals hold UTF-8 Cyrillic text, so they are converted explicitly before comparing.
QString q(const char* s) { return QString::fromUtf8(s); }

Bitmap pattern(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.setPixel(x, y, Bgr{std::uint8_t(x * 3 + 20), std::uint8_t(y * 5 + 10), std::uint8_t((x + y) * 2 + 40)});
  return b;
}

Bitmap copyOf(const Bitmap& b) {
  // The snapshot is taken through assign. Tests keep it as a before-state to compare with later.
  Bitmap c;
  c.assign(b);
  return c;
}

class EditToolTest : public ::testing::Test {
 protected:
  // Every test calls this first. It writes the pattern as a PNG, opens it and goes to the Edit
  // page.
  void open(int w, int h) {
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    writePicture(pattern(w, h), std::filesystem::path(path.toStdString()));
    ASSERT_TRUE(studio.openPhoto(path).ok());
    studio.pressPageButton(Page::Edit);
  }
  const Bitmap& photo() const { return studio.image().photo().bitmap; }
  bool set(const char* name, int value) { return tool.setControl(q(name), value); }
  // Assumes the named control exists, because the optional is read without a check.
  int value(const char* name) const { return *tool.controlValue(q(name)); }
  // The reference as a preview step starts from it, with only `change` applied.
  Bitmap referenceWith(const std::function<void(Bitmap&)>& change) const {
    Bitmap b = copyOf(studio.editPreviewReference());
    change(b);
    return b;
  }

  QTemporaryDir dir;
  Studio studio;
  // Bound to the studio during construction, so studio must stay declared before tool.
  EditTool& tool = EditTool::of(studio);
};

TEST_F(EditToolTest, PreviewShowsOnlyTheMovedTabAndApplyOnlyTheActiveOne) {
  open(300, 200);
  // 300 × 200 is shown 220 wide, and 200 · 220 / 300 = 146.7 rounds to 147 high.
  EXPECT_EQ(tool.preview().width(), 220);
  EXPECT_EQ(tool.preview().height(), 147);
  ASSERT_TRUE(set("EBrid", 50));
  // After EBrid moves, the preview is the reference with brightness alone.
  EXPECT_TRUE(tool.preview().samePixels(referenceWith([](Bitmap& b) { AdjustBrightnessContrastSaturation(b, 50, 0, 0); })));
  ASSERT_TRUE(set("EHue", 90));
  // Moving the hue next shows only the hue. The brightness already set is not combined with it.
  EXPECT_TRUE(tool.preview().samePixels(referenceWith([](Bitmap& b) { HSLVariation(b, 90, 0, 0); })));

  tool.enterTab(EditTab::Hues);
  // Apply on the Hues tab puts only the hue into the photo, then sets both sliders back to 0.
  tool.apply();
  Bitmap expected = pattern(300, 200);
  HSLVariation(expected, 90, 0, 0);
  EXPECT_TRUE(photo().samePixels(expected));
  EXPECT_EQ(value("EBrid"), 0);
  EXPECT_EQ(value("EHue"), 0);
  EXPECT_EQ(studio.undoCaption(), q("Отменить редактирование"));
  EXPECT_TRUE(studio.committedImage().samePixels(photo()));
  // The reference was rebuilt from the corrected photo, and the preview shows it unchanged.
  Bitmap reference = Resample(expected, 220, 147, ResampleFilter::Bilinear);
  EXPECT_TRUE(studio.editPreviewReference().samePixels(reference));
  EXPECT_TRUE(tool.preview().samePixels(reference));
}

TEST_F(EditToolTest, QuarterTurnRightSwapsTheSidesAndAnAngleGrowsThePhoto) {
  open(60, 40);
  tool.enterTab(EditTab::Rotate);
  tool.turnRight();
  // One quarter turn right sets the angle to 90.
  EXPECT_EQ(value("ALV"), 90);
  EXPECT_EQ(tool.angleText(), q("90"));
  tool.apply();
  EXPECT_EQ(photo().width(), 40);
  EXPECT_EQ(photo().height(), 60);
  // Top-left (0, 0) of the 60 × 40 photo ends at top-right (39, 0) of the 40 × 60 result.
  EXPECT_EQ(photo().pixel(39, 0), pattern(60, 40).pixel(0, 0));  // clockwise
  EXPECT_EQ(tool.angleText(), q("0"));

  // The background colour fills the corners that a 45° turn uncovers in the larger photo.
  studio.setBackground(Bgr{1, 2, 3});
  tool.typeAngle(QStringLiteral("45"));
  tool.apply();
  EXPECT_GT(photo().width(), 60);
  EXPECT_EQ(photo().pixel(0, 0), (Bgr{1, 2, 3}));
}

TEST_F(EditToolTest, ApplyAtAngleZeroRecordsAStepWithoutChange) {
  open(30, 20);
  tool.enterTab(EditTab::Rotate);
  // Apply at angle 0 still records a history step, though the pixels stay the same.
  tool.apply();
  EXPECT_TRUE(studio.undoMenuEnabled());
  EXPECT_EQ(studio.undoCaption(), q("Отменить редактирование"));
  EXPECT_TRUE(photo().samePixels(pattern(30, 20)));
}

TEST_F(EditToolTest, AngleBoxTakesWholeNumbersLimitedByTheSlider) {
  open(30, 20);
  tool.typeAngle(QStringLiteral("30"));
  EXPECT_EQ(value("ALV"), 30);
  tool.typeAngle(QStringLiteral("abc"));
  // Text that is not a number sets 0. 300 is limited to the slider's end, 180.
  EXPECT_EQ(value("ALV"), 0);
  EXPECT_EQ(tool.angleText(), q("0"));
  tool.typeAngle(QStringLiteral("300"));
  EXPECT_EQ(value("ALV"), 180);
  EXPECT_EQ(tool.angleText(), q("180"));
  tool.turnLeft();
  EXPECT_EQ(value("ALV"), -90);
  // The same value again runs no preview step.
  int steps = 0;
  // Counts preview steps, to show that typing the current value runs none.
  QObject::connect(&tool, &EditTool::previewChanged, [&] { ++steps; });
  tool.typeAngle(QStringLiteral("-90"));
  EXPECT_EQ(steps, 0);
  ASSERT_TRUE(set("ALV", 10));
  // A real change through the control runs one step and updates the angle box.
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(tool.angleText(), q("10"));
}

TEST_F(EditToolTest, CropTabSelectsWithTheMarginAndKeepsTheProportion) {
  open(200, 150);
  EXPECT_EQ(studio.mouseMode(), MouseMode::Scroll);
  tool.enterTab(EditTab::Crop);
  EXPECT_EQ(studio.mouseMode(), MouseMode::SelectRectangle);
  // Entering Crop selects with a 10-pixel margin: 200 × 150 gives 10, 10, 180, 130.
  EXPECT_EQ(tool.selection(), (PixelRect{10, 10, 180, 130}));
  ASSERT_TRUE(set("Props", 4));  // "Для фото 10 x 15"
  PixelRect r = tool.selection();
  // Props = 4 gives a height-to-width ratio near 0.667. AsPort turns it to 1.5 and keeps the
  // selection inside the 150 rows.
  EXPECT_NEAR(double(r.height) / r.width, 0.667, 0.01);
  ASSERT_TRUE(set("AsPort", 1));
  r = tool.selection();
  EXPECT_NEAR(double(r.height) / r.width, 1.5, 0.01);
  EXPECT_LE(r.y + r.height, 150);
  ASSERT_TRUE(tool.selectByMouse(0, 0, 40, 10));
  // The mouse sets the width to 40, and the 1.5 ratio makes the height 60.
  EXPECT_EQ(tool.selection(), (PixelRect{0, 0, 40, 60}));
  // Another tab removes the selection and scrolls again.
  tool.enterTab(EditTab::Balance);
  EXPECT_TRUE(tool.selection().empty());
  EXPECT_EQ(studio.mouseMode(), MouseMode::Scroll);
  EXPECT_FALSE(tool.selectByMouse(0, 0, 40, 10));
}

TEST_F(EditToolTest, SecondCropNeedsTheTabAgain) {
  open(200, 150);
  tool.enterTab(EditTab::Crop);
  ASSERT_TRUE(tool.selectByMouse(20, 30, 100, 50));
  // After the crop the mouse mode is Off and the selection is gone. A second apply leaves the
  // photo alone until Crop is entered again.
  tool.apply();
  EXPECT_EQ(photo().width(), 100);
  EXPECT_EQ(photo().height(), 50);
  // The new top-left is the old pixel at (20, 30).
  EXPECT_EQ(photo().pixel(0, 0), pattern(200, 150).pixel(20, 30));
  EXPECT_EQ(studio.undoCaption(), q("Отменить кадрирование"));
  EXPECT_EQ(studio.mouseMode(), MouseMode::Off);
  EXPECT_TRUE(tool.selection().empty());
  EXPECT_FALSE(tool.selectByMouse(0, 0, 10, 10));
  tool.apply();  // nothing selected: the photo stays
  EXPECT_EQ(photo().width(), 100);
  tool.enterTab(EditTab::Crop);
  ASSERT_TRUE(tool.selectByMouse(0, 0, 10, 10));
  tool.apply();
  EXPECT_EQ(photo().width(), 10);
  // Undo brings back the previous crop, its size and its picture.
  ASSERT_TRUE(studio.undo());
  EXPECT_EQ(photo().width(), 100);
}

TEST_F(EditToolTest, ResetZeroesTheSlidersKeepsTheProportionsAndShowsTheReference) {
  open(80, 60);
  set("EBrid", 20);
  set("ECont", -10);
  set("ERed", 100);
  set("ALV", 30);
  set("Props", 2);
  set("AsPort", 1);
  // Reset zeroes every slider, the angle included, but keeps Props and AsPort.
  tool.reset();
  for (const char* name : {"EBrid", "ECont", "ESat", "EHue", "ELight", "ERed", "EGreen", "EBlue", "ALV"}) {
    EXPECT_EQ(value(name), 0) << name;
  }
  EXPECT_EQ(value("Props"), 2);
  EXPECT_EQ(value("AsPort"), 1);
  EXPECT_EQ(tool.angleText(), q("0"));
  EXPECT_TRUE(tool.preview().samePixels(studio.editPreviewReference()));
}

TEST_F(EditToolTest, EnteringThePageResetsAndShowsTheFirstTab) {
  open(80, 60);
  tool.enterTab(EditTab::Crop);
  set("ESat", 40);
  // Leaving the page sets scrolling again. Coming back resets the sliders, clears the selection
  // and shows the Brightness tab.
  studio.pressPageButton(Page::Effects);
  EXPECT_EQ(studio.mouseMode(), MouseMode::Scroll);
  studio.pressPageButton(Page::Edit);
  EXPECT_EQ(tool.tab(), EditTab::Brightness);
  EXPECT_EQ(value("ESat"), 0);
  EXPECT_TRUE(tool.selection().empty());
}

TEST_F(EditToolTest, SharedSliderRecomputesTheBrightnessPreview) {
  open(80, 60);
  set("EBrid", 30);
  set("EHue", 50);  // the preview shows the hue alone
  // A change to the shared slider from the Effects tool rebuilds the preview with brightness only,
  // not the hue moved last.
  EffectsTool::of(studio).setControl(q("OpasBar"), 100);
  EXPECT_TRUE(tool.preview().samePixels(referenceWith([](Bitmap& b) { AdjustBrightnessContrastSaturation(b, 30, 0, 0); })));
}

TEST_F(EditToolTest, MirrorTwiceAndItsUndo) {
  open(30, 20);
  tool.runCommand(ImageCommand::Mirror);
  Bitmap mirrored = pattern(30, 20);
  Flip(mirrored, FlipDirection::Horizontal);
  EXPECT_TRUE(photo().samePixels(mirrored));
  // The second mirror brings back the original, but it is its own step, so undo returns the
  // mirrored picture.
  tool.runCommand(ImageCommand::Mirror);
  EXPECT_TRUE(photo().samePixels(pattern(30, 20)));
  EXPECT_EQ(studio.undoCaption(), q("Отменить зеркальное отражение"));
  ASSERT_TRUE(studio.undo());
  EXPECT_TRUE(photo().samePixels(mirrored));
  EXPECT_TRUE(studio.committedImage().samePixels(mirrored));
}

TEST_F(EditToolTest, EveryMenuCommandHasItsCaptionAndCommits) {
  const struct {
    ImageCommand command;
    const char* caption;
  } cases[] = {{ImageCommand::Mirror, "Отменить зеркальное отражение"},
               {ImageCommand::FlipVertical, "Отменить вертикальное отражение"},
               {ImageCommand::Monochrome, "Отменить монохромный эффект"},
               {ImageCommand::Sharpen, "Отменить повышение резкости"},
               {ImageCommand::Shadow, "Отменить добавление тени"}};
  open(40, 30);
  for (const auto& c : cases) {
    // For each command: its undo caption, the undo image equal to the photo before it, and a
    // committed image that follows the photo.
    const Bitmap before = copyOf(photo());
    tool.runCommand(c.command);
    EXPECT_EQ(studio.undoCaption(), q(c.caption));
    EXPECT_TRUE(studio.undoImage().samePixels(before)) << c.caption;
    EXPECT_TRUE(studio.committedImage().samePixels(photo())) << c.caption;
  }
}

TEST_F(EditToolTest, SharpenLeavesThePreviewWhileMirrorRefreshesIt) {
  open(80, 60);
  const Bitmap reference = copyOf(studio.editPreviewReference());
  tool.runCommand(ImageCommand::Sharpen);
  // Sharpen leaves the preview reference alone. Mirror rebuilds it.
  EXPECT_TRUE(studio.editPreviewReference().samePixels(reference));
  tool.runCommand(ImageCommand::Mirror);
  EXPECT_FALSE(studio.editPreviewReference().samePixels(reference));
}

TEST_F(EditToolTest, MonochromeOfAGreyPhotoStillRecordsAStep) {
  open(20, 20);
  tool.runCommand(ImageCommand::Monochrome);
  const Bitmap grey = copyOf(photo());
  studio.undo();
  studio.redo();
  // Monochrome of a photo that is already grey changes no pixel but still records a step.
  tool.runCommand(ImageCommand::Monochrome);
  EXPECT_TRUE(photo().samePixels(grey));
  EXPECT_TRUE(studio.undoMenuEnabled());
  EXPECT_EQ(studio.undoCaption(), q("Отменить монохромный эффект"));
}

TEST_F(EditToolTest, ShadowOnA700PixelPhotoGrowsAndRefits) {
  open(700, 50);
  studio.setViewSize(QSize(400, 300));
  tool.runCommand(ImageCommand::Shadow);
  // e = max(2·8 + round(5·10), 1) = 66.
  EXPECT_EQ(photo().width(), 766);
  // Both sides grow by the same 66: 50 + 66 = 116, as 700 + 66 = 766.
  EXPECT_EQ(photo().height(), 116);
  EXPECT_FALSE(photo().hasAlpha());
  EXPECT_TRUE(studio.fittedToWindow());
  // The grown photo is fitted to the 400 × 300 view, so the zoom drops below 100.
  EXPECT_LT(studio.zoom(), 100.0);
}

TEST_F(EditToolTest, MenuCommandsChangeAPendingLayerThatIsCurrent) {
  open(30, 20);
  studio.image().addLayer(pattern(8, 6), 1, 1);
  // A pending layer that is current takes the command. The photo and the undo image stay as they
  // were.
  tool.runCommand(ImageCommand::Mirror);
  EXPECT_EQ(studio.image().layerCount(), 2);
  Bitmap mirrored = pattern(8, 6);
  Flip(mirrored, FlipDirection::Horizontal);
  EXPECT_TRUE(studio.image().layer(1).bitmap.samePixels(mirrored));
  EXPECT_TRUE(photo().samePixels(pattern(30, 20)));
  EXPECT_TRUE(studio.undoImage().samePixels(pattern(30, 20)));
}

TEST_F(EditToolTest, ResizeAfterASquareCropKeepsOneToOne) {
  open(120, 90);
  tool.enterTab(EditTab::Crop);
  set("Props", 1);
  tool.apply();
  ASSERT_EQ(photo().width(), photo().height());
  tool.openResize();
  EXPECT_EQ(tool.resizeFields().width(), photo().width());
  tool.resizeFields().typeWidth(50);
  EXPECT_EQ(tool.resizeFields().height(), 50);
  ASSERT_TRUE(tool.resize());
  EXPECT_EQ(photo().width(), 50);
  EXPECT_EQ(photo().height(), 50);
  EXPECT_EQ(studio.undoCaption(), q("Отменить изменение размера"));
  EXPECT_TRUE(studio.committedImage().samePixels(photo()));
}

TEST_F(EditToolTest, ResizeMergesAPendingDecorationEvenWhenCancelled) {
  open(40, 30);
  const Bitmap before = copyOf(photo());
  Layer& decoration = studio.image().addLayer(Bitmap(10, 10, kWhite), 5, 5);
  decoration.transparency = 255;
  // Opening the dialog merges the pending decoration, even when the dialog is then cancelled.
  tool.openResize();  // then "Отмена"
  EXPECT_EQ(studio.image().layerCount(), 1);
  // The merge rule at weight 255: below + ⌊255 · (255 − below) / 256⌋.
  const Bgr below = before.pixel(6, 6);
  // For example, below = 100 gives 100 + ⌊255 · 155 / 256⌋ = 100 + 154 = 254.
  auto merged = [](int d) { return d + 255 * (255 - d) / 256; };
  EXPECT_EQ(photo().pixel(6, 6), (Bgr{std::uint8_t(merged(below.b)), std::uint8_t(merged(below.g)), std::uint8_t(merged(below.r))}));
  EXPECT_TRUE(studio.image().photo().locked);
  EXPECT_EQ(studio.undoCaption(), q("Отменить оформление фотографии"));
  EXPECT_TRUE(studio.undoImage().samePixels(before));
  EXPECT_TRUE(studio.committedImage().samePixels(before));  // fixed only by a resize or a page change
  ASSERT_TRUE(studio.undo());
  EXPECT_TRUE(photo().samePixels(before));
}

TEST_F(EditToolTest, ResizeMakesTheThirdLayerOpaque) {
  open(40, 30);
  studio.image().addLayer(Bitmap(10, 10, kWhite), 0, 0).transparency = 0;
  studio.image().addLayer(Bitmap(10, 10, kBlack), 20, 0).transparency = 0;
  tool.openResize();
  // Transparency 0 leaves the second layer invisible, so the photo shows through at (2, 2).
  EXPECT_EQ(photo().pixel(2, 2), pattern(40, 30).pixel(2, 2));  // the second layer stays invisible
  EXPECT_EQ(photo().pixel(22, 2), kBlack);  // the third layer became opaque (⌊·⌋ of a negative change reaches 0)
}

TEST_F(EditToolTest, ResizeBelowOnePixelIsRefusedWithNothingChanged) {
  open(40, 30);
  tool.openResize();
  tool.resizeFields().setKeepProportions(false);
  // With proportions off, width 0 is refused. The photo keeps 40 pixels and no step is recorded.
  tool.resizeFields().typeWidth(0);
  const EditOutcome outcome = tool.resize();
  EXPECT_FALSE(outcome);
  EXPECT_EQ(outcome.message, q("Ширина и высота должны быть не меньше 1 пикселя"));
  EXPECT_EQ(photo().width(), 40);
  EXPECT_FALSE(studio.undoMenuEnabled());
}

TEST_F(EditToolTest, ResizeWithoutFilteringRepeatsPixels) {
  open(4, 3);
  tool.openResize();
  // Width 8 with proportions kept gives height 3 · 8 / 4 = 6.
  tool.resizeFields().typeWidth(8);
  tool.resizeFields().setFilter(6);
  ASSERT_TRUE(tool.resize());
  ASSERT_EQ(photo().height(), 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(photo().pixel(x, y), pattern(4, 3).pixel(x / 2, y / 2));
}

TEST_F(EditToolTest, EnhanceVariantsRecordAStepAndOnlyTheFirstChangesNothing) {
  open(60, 40);
  // Variant 0 leaves the pixels unchanged but records the step. Variant 3 matches
  // applyEnhanceVariant run directly.
  tool.applyEnhance(0);
  EXPECT_TRUE(photo().samePixels(pattern(60, 40)));
  EXPECT_EQ(studio.undoCaption(), q("Отменить автоматическое улучшение"));
  EXPECT_TRUE(studio.undoMenuEnabled());
  tool.applyEnhance(3);
  Bitmap expected = pattern(60, 40);
  applyEnhanceVariant(expected, 3);
  EXPECT_TRUE(photo().samePixels(expected));
}

TEST_F(EditToolTest, MacrosDriveThePageAndReportItsState) {
  open(200, 150);
  std::ostringstream out, err;
  MacroInterpreter macro(studio, out, err, dir.path());
  const auto failure = macro.runScript(q(
      "edit crop\n"
      "set Props=\"Для фото 10 x 15\" AsPort=on\n"
      "select 10 10 40 5\n"
      "preview p.png\n"
      "set Angle=abc\n"
      "state\n"));
  // runScript returns a failure with its line and message, or nothing when every line ran.
  ASSERT_FALSE(failure) << failure->line << ": " << failure->message.toStdString();
  const QJsonObject s = QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).object();
  EXPECT_EQ(s.value("edit_tab").toString(), q("crop"));
  EXPECT_EQ(s.value("mouse_mode").toString(), q("select"));
  // The mouse gives width 40, and the 1.5 ratio makes the height 60.
  EXPECT_EQ(s.value("selection").toArray(), (QJsonArray{10, 10, 40, 60}));
  EXPECT_DOUBLE_EQ(s.value("selection_ratio").toDouble(), 1.5);
  EXPECT_EQ(s.value("preview_width").toInt(), 220);
  // The state keeps the angle box's text as typed, even though it is not a number.
  EXPECT_EQ(s.value("edit_controls").toObject().value("Angle").toString(), q("abc"));
  EXPECT_TRUE(QFile::exists(dir.filePath("p.png")));
  // The right side to x 70: 60 wide, so 90 high about the old middle line (y 40), kept inside.
  out.str("");
  ASSERT_FALSE(macro.runScript(q("grip right 70 0\nstate\n")));
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).object().value("selection").toArray(),
            (QJsonArray{10, 0, 60, 90}));
  // An unknown side returns a failure.
  EXPECT_TRUE(macro.runScript(q("grip sideways 1 1")));

  // The crop keeps 60 × 90. Resizing to width 20 keeps the ratio, giving 20 × 30.
  ASSERT_FALSE(macro.runScript(q("edit-apply\nimage mirror\nresize width=20\nenhance 0\n")));
  EXPECT_EQ(photo().width(), 20);
  EXPECT_EQ(photo().height(), 30);
  const auto refused = macro.runScript(q("resize width=0 keep=0"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message, q("Ширина и высота должны быть не меньше 1 пикселя"));
  EXPECT_TRUE(macro.runScript(q("edit sideways")));
  EXPECT_TRUE(macro.runScript(q("image spin")));
  // After the crop, mouse selection is off, so select and grip both fail.
  EXPECT_TRUE(macro.runScript(q("select 0 0 5 5")));  // mouse selection is off after the crop
  EXPECT_TRUE(macro.runScript(q("grip left 0 0")));
}

}  // namespace

// The Edit page's arithmetic without a window: the angle box, the crop proportions and selection, the
// tab adjustments, the Image menu's shadow sizes and commands, the resize fields, the auto-enhance
// thumbnails.
#include <gtest/gtest.h>

#include "editing/edit_adjustments.h"
#include "editing/enhance.h"
#include "editing/image_commands.h"
#include "editing/resize.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/parallel.h"

using namespace virmeya;

namespace {

// Channels from x, y and x · y, wrapped to a byte by the uint8_t casts (x = 30 gives 273, stored
// as 17), so moved or changed pixels show.
Bitmap pattern(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.setPixel(x, y, Bgr{std::uint8_t(x * 9 + 3), std::uint8_t(y * 13 + 1), std::uint8_t(x * y + 50)});
  return b;
}

TEST(AngleBox, TextBecomesAWholeAngleWithinTheSlider) {
  const struct {
    const char* text;
    int angle;
  } cases[] = {{"45", 45}, {"-90", -90}, {"+30", 30}, {"300", 180}, {"-300", -180}, {"abc", 0},
               {"", 0},    {"12abc", 0}, {"4.5", 0},  {" 7", 0},    {"99999999999999", 180}};
  // Out-of-range numbers clamp to ±180, even 99999999999999, which is beyond int; text that is not
  // a bare whole number, such as 4.5, 12abc or a leading space, gives 0, while a leading + is
  // accepted.
  for (const auto& c : cases) EXPECT_EQ(angleFromText(c.text), c.angle) << '"' << c.text << '"';
}

// Index 0 is the free proportion, negative in both columns; the second argument picks the
// landscape column, so index 4 gives 1.5 and upright 0.667.
TEST(CropProportions, ListedValuesForBothColumns) {
  EXPECT_LT(cropRatio(0, false), 0);
  EXPECT_LT(cropRatio(0, true), 0);
  EXPECT_DOUBLE_EQ(cropRatio(1, true), 1.0);
  EXPECT_DOUBLE_EQ(cropRatio(4, false), 0.667);
  EXPECT_DOUBLE_EQ(cropRatio(4, true), 1.5);
  EXPECT_DOUBLE_EQ(cropRatio(3, false), 0.69);  // not the reciprocal of 1.45
  EXPECT_DOUBLE_EQ(cropRatio(3, true), 1.45);
  EXPECT_DOUBLE_EQ(cropRatio(7, true), 1.78);
  EXPECT_EQ(kCropProportions[4].caption, "Для фото 10 x 15");
}

TEST(CropSelection, InitialMarginIsTakenFromTheWidthWithHalvesToEven) {
  // The margin is 5% of the width, rounded half to even, on all four sides: 100 wide gives 5, so
  // 90 × 290 from 100 × 300.
  EXPECT_EQ(initialCropSelection(100, 300), (PixelRect{5, 5, 90, 290}));
  EXPECT_EQ(initialCropSelection(30, 20), (PixelRect{2, 2, 26, 16}));   // 1.5 → 2
  EXPECT_EQ(initialCropSelection(50, 40), (PixelRect{2, 2, 46, 36}));   // 2.5 → 2
  EXPECT_EQ(initialCropSelection(70, 40), (PixelRect{4, 4, 62, 32}));   // 3.5 → 4
  // 400 wide gives a margin of 20, and 30 − 2 · 20 is negative.
  EXPECT_TRUE(initialCropSelection(400, 30).empty());  // the margin eats the height
}

// The ratio is height over width: 90 wide gives 60 high at 0.667 and 135 at 1.5; with a picture
// 100 high only 90 rows remain below y = 10, so the height becomes 90 and the width 90 / 1.5 = 60.
TEST(CropSelection, RatioKeepsWidthUntilThePictureEnds) {
  // Height follows the width.
  EXPECT_EQ(keepSelectionRatio({10, 10, 90, 70}, 0.667, 200, 200), (PixelRect{10, 10, 90, 60}));
  EXPECT_EQ(keepSelectionRatio({10, 10, 90, 70}, 1.5, 200, 200), (PixelRect{10, 10, 90, 135}));
  // Too tall for the picture: both shrink.
  EXPECT_EQ(keepSelectionRatio({10, 10, 90, 70}, 1.5, 200, 100), (PixelRect{10, 10, 60, 90}));
  // Free leaves it alone.
  EXPECT_EQ(keepSelectionRatio({1, 2, 3, 4}, -1, 200, 100), (PixelRect{1, 2, 3, 4}));
}

// Corners may come in either order and are clamped to the picture, so (90, 90) to (200, 200) stops
// at 100, a 10 × 10 box; with ratio 1 the drag's width sets the height, and from (0, 80) only 20
// rows remain, so the width drops to 20. A zero-width drag is empty.
TEST(CropSelection, DragIsClampedAndKeptToTheRatioInEveryDirection) {
  EXPECT_EQ(dragSelection(10, 10, 50, 80, -1, 100, 100), (PixelRect{10, 10, 40, 70}));
  EXPECT_EQ(dragSelection(50, 80, 10, 10, -1, 100, 100), (PixelRect{10, 10, 40, 70}));
  EXPECT_EQ(dragSelection(90, 90, 200, 200, -1, 100, 100), (PixelRect{90, 90, 10, 10}));
  EXPECT_EQ(dragSelection(10, 10, 70, 20, 1.0, 100, 100), (PixelRect{10, 10, 60, 60}));
  EXPECT_EQ(dragSelection(70, 70, 10, 60, 1.0, 100, 100), (PixelRect{10, 10, 60, 60}));
  // Not enough room below: the width gives way.
  EXPECT_EQ(dragSelection(0, 80, 100, 100, 1.0, 100, 100), (PixelRect{0, 80, 20, 20}));
  EXPECT_TRUE(dragSelection(10, 10, 10, 40, -1, 100, 100).empty());
}

// Reach 3 around the rectangle from (20, 30) to (80, 70): corners are tried first, so (81, 71) is
// BottomRight, then sides, so (19, 50) is Left, then the inside is Move; 10 away, as at (10, 50),
// is None.
TEST(CropSelection, GripsAreCornersThenSidesThenTheInside) {
  const PixelRect r{20, 30, 60, 40};  // right side at 80, bottom at 70
  struct Case {
    double x, y;
    SelectionGrip grip;
  };
  const Case cases[] = {
      {20, 30, SelectionGrip::TopLeft},     {81, 71, SelectionGrip::BottomRight}, {78, 28, SelectionGrip::TopRight},
      {22, 72, SelectionGrip::BottomLeft},  {19, 50, SelectionGrip::Left},        {80, 50, SelectionGrip::Right},
      {50, 29, SelectionGrip::Top},         {50, 72, SelectionGrip::Bottom},      {50, 50, SelectionGrip::Move},
      {10, 50, SelectionGrip::None},        {20, 80, SelectionGrip::None},        {90, 50, SelectionGrip::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selectionGripAt(r, c.x, c.y, 3), c.grip) << c.x << "," << c.y;
  }
  // Narrower than two reaches: the nearer side.
  EXPECT_EQ(selectionGripAt({50, 50, 4, 40}, 51, 70, 3), SelectionGrip::Left);
  EXPECT_EQ(selectionGripAt({50, 50, 4, 40}, 53.5, 70, 3), SelectionGrip::Right);
  EXPECT_EQ(selectionGripAt({}, 0, 0, 3), SelectionGrip::None);
}

// Free: the dragged side follows the pointer and the other coordinate is ignored; crossing the
// opposite side swaps them (left to 90 gives 80 to 90), landing exactly on it gives an empty box,
// and the bottom stops at the picture's 100.
TEST(CropSelection, SidesMoveAloneOrKeepTheProportionAboutTheMiddle) {
  struct Case {
    const char* what;
    PixelRect start;
    SelectionGrip grip;
    int x, y;
    double ratio;
    int width, height;
    PixelRect expected;
  };
  using G = SelectionGrip;
  // With 1 : 2 about y = 45, the right side at 100 makes 80 wide and 40 high, 25 to 65; at 200, 90
  // high, 0 to 90, capped at 60 high and so 120 wide in a picture 60 high. The top at 0 makes 60
  // high and 120 wide about x = 50, pushed right from −10 to 0.
  const Case cases[] = {
      {"free right", {20, 30, 60, 40}, G::Right, 100, 0, -1, 200, 100, {20, 30, 80, 40}},
      {"free left", {20, 30, 60, 40}, G::Left, 10, 99, -1, 200, 100, {10, 30, 70, 40}},
      {"free left across the right side", {20, 30, 60, 40}, G::Left, 90, 0, -1, 200, 100, {80, 30, 10, 40}},
      {"free top", {20, 30, 60, 40}, G::Top, 0, 10, -1, 200, 100, {20, 10, 60, 60}},
      {"free bottom past the picture", {20, 30, 60, 40}, G::Bottom, 0, 500, -1, 200, 100, {20, 30, 60, 70}},
      {"free left onto the right side", {20, 30, 60, 40}, G::Left, 80, 0, -1, 200, 100, {}},
      // 1 : 2, middle line y = 45: the height follows the width, centred.
      {"right, height follows", {20, 30, 60, 30}, G::Right, 100, 0, 0.5, 200, 100, {20, 25, 80, 40}},
      {"left, height follows", {20, 30, 60, 30}, G::Left, 0, 0, 0.5, 200, 100, {0, 25, 80, 40}},
      {"right, pushed down from the top", {20, 30, 60, 30}, G::Right, 200, 0, 0.5, 200, 100, {20, 0, 180, 90}},
      {"right, the picture too low", {20, 30, 60, 30}, G::Right, 200, 0, 0.5, 200, 60, {20, 0, 120, 60}},
      {"bottom, width follows", {20, 30, 60, 30}, G::Bottom, 0, 70, 0.5, 200, 100, {10, 30, 80, 40}},
      {"top, pushed right from the left", {20, 30, 60, 30}, G::Top, 0, 0, 0.5, 200, 100, {0, 0, 120, 60}},
      {"bottom, portrait 10 x 15", {20, 10, 40, 60}, G::Bottom, 0, 100, 1.5, 200, 100, {10, 10, 60, 90}},
      // 9 : 16 upright: 10 high gives 6 wide, and 6 wide gives 11 high (6 · 1.78 = 10.68).
      {"bottom, height taken again from the width", {0, 0, 10, 18}, G::Bottom, 0, 10, 1.78, 200, 100, {2, 0, 6, 11}},
      // Corners keep working from the opposite corner.
      {"top-left corner", {20, 30, 60, 40}, G::TopLeft, 10, 10, -1, 200, 100, {10, 10, 70, 60}},
      {"bottom-right corner, 1 : 1", {20, 30, 60, 40}, G::BottomRight, 60, 99, 1.0, 200, 100, {20, 30, 40, 40}},
      {"the inside does not resize", {20, 30, 60, 40}, G::Move, 0, 0, -1, 200, 100, {20, 30, 60, 40}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resizeSelection(c.start, c.grip, c.x, c.y, c.ratio, c.width, c.height), c.expected) << c.what;
  }
}

// Only the Hues values reach the Hues tab: the result equals HSLVariation(90, 0, 0) alone, so
// eBrid and eRed play no part; the Balance tab adds eRed's 30 to red, capped at 255, and leaves
// green as it was.
TEST(EditTabs, EachTabAppliesOnlyItsOwnValues) {
  EditValues v;
  v.eBrid = 40;
  v.eHue = 90;
  v.eRed = 30;
  const Bitmap source = pattern(9, 7);
  Bitmap hue = Bitmap();
  hue.assign(source);
  applyEditTab(hue, EditTab::Hues, v, kBlack, true);
  Bitmap expected;
  expected.assign(source);
  HSLVariation(expected, 90, 0, 0);
  EXPECT_TRUE(hue.samePixels(expected));

  Bitmap balance;
  balance.assign(source);
  applyEditTab(balance, EditTab::Balance, v, kBlack, true);
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(balance.pixel(x, 3).r, std::min(255, source.pixel(x, 3).r + 30));
    EXPECT_EQ(balance.pixel(x, 3).g, source.pixel(x, 3).g);
  }
}

// A 6 × 4 picture turned 90° right becomes 4 × 6 with its top-left pixel at (3, 0); 45° enlarges
// the canvas, fills the corners with the background and keeps the centre white; 0° changes
// nothing.
TEST(EditTabs, QuarterTurnRightIsClockwiseAndAnyAngleGrowsWithBackgroundCorners) {
  Bitmap b(6, 4, kWhite);
  b.setPixel(0, 0, Bgr{0, 0, 255});
  EditValues v;
  v.alv = 90;
  applyEditTab(b, EditTab::Rotate, v, kBlack, false);
  ASSERT_EQ(b.width(), 4);
  ASSERT_EQ(b.height(), 6);
  EXPECT_EQ(b.pixel(3, 0), (Bgr{0, 0, 255}));  // the top-left corner went to the top right

  Bitmap c(40, 30, kWhite);
  v.alv = 45;
  const Bgr background{10, 200, 30};
  applyEditTab(c, EditTab::Rotate, v, background, false);
  EXPECT_GT(c.width(), 40);
  EXPECT_GT(c.height(), 30);
  EXPECT_EQ(c.pixel(0, 0), background);
  EXPECT_EQ(c.pixel(c.width() - 1, c.height() - 1), background);
  EXPECT_EQ(c.pixel(c.width() / 2, c.height() / 2), kWhite);

  Bitmap d;
  d.assign(pattern(5, 5));
  v.alv = 0;
  applyEditTab(d, EditTab::Rotate, v, background, false);
  EXPECT_TRUE(d.samePixels(pattern(5, 5)));
}

// The table fits width / 70 rounded half to even for the first number (105 → 1.5 → 2, 175 → 2.5 →
// 2, 35 → 0.5 → 0, 6000 → 85.7 → 86), and four fifths of that, rounded, for the second: 10 → 8, 86
// → 68.8 → 69.
TEST(ImageCommands, ShadowSizeFollowsTheWidth) {
  const struct {
    int width;
    ShadowSize size;
  } cases[] = {{700, {10, 8}}, {35, {0, 0}}, {34, {0, 0}}, {105, {2, 2}}, {70, {1, 1}}, {175, {2, 2}}, {6000, {86, 69}}};
  for (const auto& c : cases) EXPECT_EQ(shadowSizeFor(c.width), c.size) << c.width;
}

TEST(ImageCommands, ShadowGrowsThePictureOntoWhiteWithGreyTowardTheOffset) {
  Bitmap b(700, 100, Bgr{0, 0, 200});
  runImageCommand(b, ImageCommand::Shadow);
  EXPECT_FALSE(b.hasAlpha());
  EXPECT_GT(b.width(), 700);
  EXPECT_GT(b.height(), 100);
  EXPECT_EQ(b.pixel(0, 0), kWhite);  // away from the shadow, white paper
  // Down and to the right of the photo the shadow shows as grey.
  const Bgr s = b.pixel(b.width() - 30, b.height() - 28);
  EXPECT_EQ(s.b, s.g);
  EXPECT_EQ(s.g, s.r);
  EXPECT_LT(s.r, 255);
}

TEST(ImageCommands, MirrorTwiceAndMonochrome) {
  Bitmap b;
  b.assign(pattern(7, 5));
  runImageCommand(b, ImageCommand::Mirror);
  // Mirror swaps left and right, x 0 taking x 6 of 7, and twice gives the original back;
  // FlipVertical then brings row 4 of 5 to row 0.
  EXPECT_EQ(b.pixel(0, 2), pattern(7, 5).pixel(6, 2));
  runImageCommand(b, ImageCommand::Mirror);
  EXPECT_TRUE(b.samePixels(pattern(7, 5)));
  runImageCommand(b, ImageCommand::FlipVertical);
  EXPECT_EQ(b.pixel(3, 0), pattern(7, 5).pixel(3, 4));
  runImageCommand(b, ImageCommand::Monochrome);
  for (int x = 0; x < 7; ++x) {
    EXPECT_EQ(b.pixel(x, 1).r, b.pixel(x, 1).g);
    EXPECT_EQ(b.pixel(x, 1).g, b.pixel(x, 1).b);
  }
  Bitmap grey;
  grey.assign(b);
  runImageCommand(grey, ImageCommand::Monochrome);  // grey stays grey
  EXPECT_TRUE(grey.samePixels(b));
  EXPECT_EQ(findImageCommand("shadow")->undoCaption, "Отменить добавление тени");
  EXPECT_FALSE(findImageCommand("sharpen")->refreshesPreview);
}

// The proportion is taken at open: 400 × 300 links 200 wide to 150 high and 30 high to 40 wide;
// unlinked, typing the height leaves the width alone, and a zero width is not accepted.
TEST(ResizeFieldsTest, LinkedThroughTheProportionTakenAtOpening) {
  ResizeFields f;
  f.open(400, 300);
  EXPECT_EQ(f.width(), 400);
  EXPECT_EQ(f.height(), 300);
  f.typeWidth(200);
  EXPECT_EQ(f.height(), 150);
  f.typeHeight(30);
  EXPECT_EQ(f.width(), 40);
  f.setKeepProportions(false);
  f.typeHeight(100);
  EXPECT_EQ(f.width(), 40);
  EXPECT_TRUE(f.sizeAccepted());
  f.typeWidth(0);
  EXPECT_FALSE(f.sizeAccepted());
  // A square after a crop keeps 1 : 1; a 3 : 2 photo rounds the other field to a whole number.
  f.setKeepProportions(true);
  // Reopening takes the new picture's proportion: 250 × 250 links 123 to 123, and 300 × 200 scales
  // widths by 2 / 3.
  f.open(250, 250);
  f.typeWidth(123);
  EXPECT_EQ(f.height(), 123);
  f.open(300, 200);
  f.typeWidth(101);
  EXPECT_EQ(f.height(), 67);  // 67.33
  f.typeWidth(3);
  EXPECT_EQ(f.height(), 2);   // 2.0
  EXPECT_EQ(kResizeFilters[6].caption, "Без фильтрации - быстро");
}

// For every filter, without and with alpha, the maximum is the 130 new rows, doubled to 260 with
// alpha, and the position must reach it; the bar is still visible, since hiding it is left to the
// job.
TEST(ResizeWithProgress, TheBarCountsTheNewRowsToItsEnd) {
  for (bool alpha : {false, true}) {
    Bitmap src = pattern(90, 60);
    if (alpha) src.addAlpha(200);
    for (const ResizeFilterInfo& f : kResizeFilters) {
      Progress progress;
      const Bitmap out = resizeWithProgress(src, 45, 130, f.filter, progress);
      EXPECT_EQ(out.height(), 130);
      EXPECT_TRUE(progress.visible());  // the job hides it when its work has returned
      EXPECT_EQ(progress.maximum(), alpha ? 260 : 130) << f.word;
      EXPECT_EQ(progress.position(), progress.maximum()) << f.word;
    }
  }
}

// Cancel is requested before the work starts and the scope is given that flag, so the resize must
// throw Cancelled with the bar short of its end.
TEST(ResizeWithProgress, ACancelStopsItBeforeTheEnd) {
  Progress progress;
  progress.requestCancel();
  const CancelScope scope(progress.cancelFlag());
  EXPECT_THROW(resizeWithProgress(pattern(200, 100), 100, 400, ResampleFilter::Mitchell, progress), Cancelled);
  EXPECT_LT(progress.position(), progress.maximum());
}

// The longer side becomes 200 and the other keeps the proportion, rounded: 100 × 150 gives 133 ×
// 200 (133.3), 300 × 100 gives 200 × 67 (66.7), and a 50 × 50 square is enlarged to 200. Variant 0
// leaves the pixels unchanged.
TEST(Enhance, ThumbnailsAre200OnTheLongerSide) {
  const Bitmap portrait = enhanceThumbnailBase(pattern(100, 150));
  EXPECT_EQ(portrait.height(), 200);
  EXPECT_EQ(portrait.width(), 133);
  const Bitmap landscape = enhanceThumbnailBase(pattern(300, 100));
  EXPECT_EQ(landscape.width(), 200);
  EXPECT_EQ(landscape.height(), 67);
  const Bitmap square = enhanceThumbnailBase(pattern(50, 50));
  EXPECT_EQ(square.width(), 200);
  EXPECT_EQ(square.height(), 200);
  Bitmap unchanged;
  unchanged.assign(pattern(20, 10));
  applyEnhanceVariant(unchanged, 0);
  EXPECT_TRUE(unchanged.samePixels(pattern(20, 10)));
  EXPECT_EQ(kEnhanceCaptions[5], "Повышение детализации");
}

}  // namespace

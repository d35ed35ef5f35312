// ThumbnailStrip offscreen: grid layout, decoding off the user-interface thread, placeholders for
// unreadable files, the red selection frame, click and double click.
#include <QSignalSpy>
#include <QTest>

#include "tests/ui/ui_test_support.h"
#include "ui/thumbnail_strip.h"

namespace virmeya {
namespace {

// Every test starts from the same strip: 90 × 80 cells, 10 pixels apart both ways, in a 320 × 300
// widget that is shown so its viewport has a real width. It also has a temporary folder for the
// pictures a test writes.
class ThumbnailStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::app();
    // An assertion in SetUp stops the test at once if the temporary folder could not be made,
    // before any picture is written into it.
    ASSERT_TRUE(dir.isValid());
    strip.setCellSize(QSize(90, 80));
    strip.setSpacing(10, 10);
    strip.resize(320, 300);
    strip.show();
  }
  // Runs the event loop until no file waits for decoding, giving up after 10 seconds. A timeout
  // returns false, so the caller's ASSERT fails instead of reading thumbnails that are not decoded
  // yet.
  bool waitDecoded() {
    return QTest::qWaitFor([&] { return strip.pendingCount() == 0; }, 10000);
  }

  QTemporaryDir dir;
  ThumbnailStrip strip;
};

TEST_F(ThumbnailStripTest, FilesDecodeIntoThumbnailsAndUnreadableOnesKeepTheirPlace) {
  const QString wide = test::writeSolidPicture(dir, "wide.png", 300, 100, rgb(0, 0, 255));
  const QString tall = test::writeSolidPicture(dir, "tall.bmp", 40, 160, rgb(0, 255, 0));
  const QString tiny = test::writeSolidPicture(dir, "tiny.png", 5, 4, rgb(255, 0, 0));
  strip.addFile(wide);
  // The file is never written, so this is the unreadable entry at index 1. It still takes a place,
  // so the files after it keep the indices they were added at.
  strip.addFile(dir.filePath("missing.jpg"));
  strip.addFile(tall);
  strip.addFile(tiny);
  ASSERT_EQ(strip.count(), 4);
  // Wide 300 × 100 into a 90 × 80 cell: the scale is min(90/300, 80/100) = 0.3, giving 90 × 30.
  ASSERT_TRUE(waitDecoded());
  // Reduced to the cell with the aspect kept; a small picture is never enlarged.
  EXPECT_EQ(strip.thumbnail(0).size(), QSize(90, 30));
  // Tall 40 × 160: the scale is min(90/40, 80/160) = 0.5, giving 20 × 80.
  EXPECT_EQ(strip.thumbnail(2).size(), QSize(20, 80));
  // Tiny 5 × 4 would scale by min(18, 20) = 18, so it keeps its own size.
  EXPECT_EQ(strip.thumbnail(3).size(), QSize(5, 4));
  // (45, 15) is the middle of the 90 × 30 thumbnail, so it checks the decoded colour and not an
  // edge.
  EXPECT_EQ(strip.thumbnail(0).pixel(45, 15), qRgb(0, 0, 255));
  EXPECT_TRUE(strip.isUnreadable(1));
  // An unreadable entry has a null thumbnail but still reports the path it was added with.
  EXPECT_TRUE(strip.thumbnail(1).isNull());
  EXPECT_EQ(strip.fileName(1), dir.filePath("missing.jpg"));
  EXPECT_EQ(strip.fileName(2), tall);
}

// A column takes a cell plus the spacing, 100 pixels, after a leading 10-pixel margin. For
// example, a viewport 300 wide gives (300 − 10) / 100 = 2 columns.
TEST_F(ThumbnailStripTest, CellsFillRowsAsColumnsFit) {
  // Seven cells are more than fit in one row at this width, so index `cols` is the first cell of
  // the second row.
  for (int i = 0; i < 7; ++i) strip.addPicture(QImage(10, 10, QImage::Format_RGB32));
  const int cols = strip.columns();
  EXPECT_EQ(cols, (strip.viewport()->width() - 10) / 100);
  // The first cell starts one spacing in. The next starts at 10 + 90 + 10 = 110, and the second
  // row at 10 + 80 + 10 = 100.
  EXPECT_EQ(strip.cellRect(0), QRect(10, 10, 90, 80));
  EXPECT_EQ(strip.cellRect(1).left(), 110);
  EXPECT_EQ(strip.cellRect(cols).top(), 100);
  EXPECT_EQ(strip.cellRect(cols).left(), 10);
}

TEST_F(ThumbnailStripTest, ClickSelectsWithARedFrameAndDoubleClickActivates) {
  QImage white(60, 60, QImage::Format_RGB32);
  white.fill(Qt::white);
  strip.addPicture(white);
  strip.addPicture(white);
  QSignalSpy selected(&strip, &ThumbnailStrip::selectionChanged);
  QSignalSpy activated(&strip, &ThumbnailStrip::activated);
  EXPECT_EQ(strip.selectedIndex(), -1);
  // One click on the middle of cell 1 selects it and emits selectionChanged once with that index.
  // It does not emit activated.
  QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, strip.cellRect(1).center());
  EXPECT_EQ(strip.selectedIndex(), 1);
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected.at(0).at(0).toInt(), 1);
  EXPECT_EQ(activated.count(), 0);

  // Renders the viewport offscreen, so frame colours can be read pixel by pixel.
  const QImage shot = strip.viewport()->grab().toImage();
  const QRect picture = strip.pictureRect(1);
  // A 60 × 60 picture fits its 90 × 80 cell unscaled, so the picture rectangle has the picture's
  // own size.
  EXPECT_EQ(picture.size(), QSize(60, 60));
  // Three red pixels just outside the picture, white beyond them and around the other thumbnail.
  for (int d = 1; d <= 3; ++d) EXPECT_EQ(shot.pixel(picture.left() - d, picture.center().y()), qRgb(255, 0, 0)) << d;
  // The fourth pixel out is white, so the red frame is exactly three pixels wide.
  EXPECT_EQ(shot.pixel(picture.left() - 4, picture.center().y()), qRgb(255, 255, 255));
  const QRect other = strip.pictureRect(0);
  // The other thumbnail has no frame at all, because the thin frame is off unless
  // setThumbnailFrame turns it on.
  EXPECT_EQ(shot.pixel(other.left() - 2, other.center().y()), qRgb(255, 255, 255));

  // A double click both selects the cell and emits activated once with its index.
  QTest::mouseDClick(strip.viewport(), Qt::LeftButton, {}, strip.cellRect(0).center());
  EXPECT_EQ(strip.selectedIndex(), 0);
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated.at(0).at(0).toInt(), 0);

  // A click between the cells selects nothing new.
  QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, QPoint(3, 3));
  // (3, 3) lies in the 10-pixel margin before the first cell at (10, 10), so no cell is hit.
  EXPECT_EQ(strip.selectedIndex(), 0);
}

TEST_F(ThumbnailStripTest, AThinBlackFrameLiesJustOutsideEachThumbnailWhenAskedFor) {
  QImage white(60, 40, QImage::Format_RGB32);
  white.fill(Qt::white);
  strip.addPicture(white);
  strip.addPicture(white);
  const QRect cell = strip.cellRect(0);
  // The 60 × 40 picture sits in the middle of its 90 × 80 cell.
  const QRect picture(cell.left() + 15, cell.top() + 20, 60, 40);
  const int midY = picture.center().y(), midX = picture.center().x();
  EXPECT_FALSE(strip.thumbnailFrame());
  QImage shot = strip.viewport()->grab().toImage();
  // With the frame off, the pixel just left of the picture is the white background.
  EXPECT_EQ(shot.pixel(picture.left() - 1, midY), qRgb(255, 255, 255));

  strip.setThumbnailFrame(true);
  // Selecting index 1 lets the same grab check that the red selection frame is drawn over the
  // black one.
  strip.setSelectedIndex(1);
  shot = strip.viewport()->grab().toImage();
  struct Probe {
    QPoint at;
    QRgb colour;
  };
  // One-pixel black lines lie on every side and corner just outside the picture. The picture's own
  // edge and the pixels two out stay white.
  const Probe probes[] = {
      {{picture.left() - 1, midY}, qRgb(0, 0, 0)},        {{picture.right() + 1, midY}, qRgb(0, 0, 0)},
      {{midX, picture.top() - 1}, qRgb(0, 0, 0)},         {{midX, picture.bottom() + 1}, qRgb(0, 0, 0)},
      {{picture.left() - 1, picture.top() - 1}, qRgb(0, 0, 0)},
      {{picture.right() + 1, picture.bottom() + 1}, qRgb(0, 0, 0)},
      {{picture.left(), midY}, qRgb(255, 255, 255)},      {{picture.left() - 2, midY}, qRgb(255, 255, 255)},
      {{midX, picture.bottom() + 2}, qRgb(255, 255, 255)},
  };
  for (const Probe& p : probes) EXPECT_EQ(shot.pixel(p.at), p.colour) << p.at.x() << "," << p.at.y();
  // The selected one: its red frame lies over the black one, just outside the picture.
  const QRect selected = strip.pictureRect(1);
  EXPECT_EQ(shot.pixel(selected.left() - 1, selected.center().y()), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(selected.left() - 3, selected.center().y()), qRgb(255, 0, 0));
  // Red reaches three pixels out and white starts at four, so the selection frame covers the black
  // line at one pixel out.
  EXPECT_EQ(shot.pixel(selected.left() - 4, selected.center().y()), qRgb(255, 255, 255));
}

TEST_F(ThumbnailStripTest, PortraitThumbnailsInAnEffectStripAreFramedAndNeverTouch) {
  // The effect strips' cells: 127 × 100, 12 apart across and only 3 down.
  strip.setCellSize(QSize(127, 100));
  strip.setSpacing(12, 3);
  strip.setThumbnailFrame(true);
  strip.resize(300, 400);
  QImage portrait(75, 100, QImage::Format_RGB32);
  portrait.fill(qRgb(0, 0, 255));
  // Four pictures in two columns put index 2 directly under index 0, which the gap check below
  // relies on.
  for (int i = 0; i < 4; ++i) strip.addPicture(portrait);
  ASSERT_EQ(strip.columns(), 2);
  strip.setSelectedIndex(0);
  const QImage shot = strip.viewport()->grab().toImage();
  const QRect cell = strip.cellRect(0);
  const QRect picture = strip.pictureRect(0);
  // A 75 × 100 picture fits the 127 × 100 cell unscaled, leaving 26 pixels on each side, so the
  // two frames can be told apart.
  EXPECT_LT(picture.width(), cell.width() - 20);  // a narrow picture in its wide cell
  // The red frame hugs the picture, not the cell.
  EXPECT_EQ(shot.pixel(picture.left() - 2, picture.center().y()), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(cell.left() - 2, picture.center().y()), qRgb(255, 255, 255));
  // Down the column a white line always separates the red frame from the neighbour's black frame.
  const QRect below = strip.pictureRect(2);
  // The check passes if any pixel on the picture's centre column, between its bottom and the
  // neighbour's top, is white.
  bool whiteBetween = false;
  for (int y = picture.bottom() + 1; y < below.top(); ++y) {
    if (shot.pixel(picture.center().x(), y) == qRgb(255, 255, 255)) whiteBetween = true;
  }
  EXPECT_TRUE(whiteBetween);
  EXPECT_EQ(shot.pixel(picture.center().x(), picture.bottom() + 3), qRgb(255, 0, 0));
}

TEST_F(ThumbnailStripTest, PicturesGivenDirectlyAndClearing) {
  // 180 × 40 scaled by 90/180 = 0.5 gives the expected 90 × 20 thumbnail.
  Bitmap picture(180, 40, rgb(10, 20, 30));
  picture.addAlpha(0);  // fully transparent: shows white
  strip.addPicture(picture, "caption");
  // A picture given directly is ready at once, with no decoding to wait for.
  EXPECT_TRUE(strip.isReady(0));
  EXPECT_EQ(strip.thumbnail(0).size(), QSize(90, 20));
  EXPECT_EQ(strip.thumbnail(0).pixel(10, 10), qRgb(255, 255, 255));
  strip.setSelectedIndex(0);
  // Clearing removes every entry and drops the selection back to −1.
  strip.clear();
  EXPECT_EQ(strip.count(), 0);
  EXPECT_EQ(strip.selectedIndex(), -1);
}

}  // namespace
}  // namespace virmeya

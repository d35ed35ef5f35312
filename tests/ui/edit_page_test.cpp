// The Edit page, the menu "Изображение" and its two dialogs inside a whole window, offscreen: the
// controls with their texts, the menu's enabling, the crop selection between view and page, the
// resize dialog's merge step, refusal and job, the auto-enhance thumbnails.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

#include "tests/ui/ui_test_support.h"
#include "ui/adjust_dialogs.h"
#include "ui/edit_page.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/thumbnail_strip.h"

namespace virmeya::test {
namespace {

// Each test gets a Studio whose settings live in a fresh temporary directory, and a shown 1000×724
// main window on that Studio; the Edit page is found by its object name.
class EditPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    ASSERT_TRUE(dir.isValid());
    studio.setConfigDir(dir.path());
    window = std::make_unique<MainWindow>(studio);
    // Messages the window would show are dropped, so nothing waits for a box to be closed.
    window->setMessageSink([](QMessageBox::Icon, const QString&) {});
    window->resize(1000, 724);
    window->show();
    QCoreApplication::processEvents();  // the page binds its menu commands once the loop runs
    page = window->findChild<EditPage*>(QStringLiteral("EditPage"));
    ASSERT_NE(page, nullptr);
  }
  // Writes a w×h bluish picture with a white row 0 to photo.png, opens it and switches to the Edit
  // page; the white row makes flips visible.
  void open(int w, int h) {
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    Bitmap b(w, h, Bgr{40, 90, 160});
    for (int x = 0; x < w; ++x) b.setPixel(x, 0, kWhite);
    writePicture(b, path.toStdString());
    window->openPhoto(path);
    studio.pressPageButton(Page::Edit);
  }
  template <class T>
  T* child(const char* name) const {
    return window->findChild<T*>(QString::fromLatin1(name));
  }
  // The reference is read again on each call, so it shows the photo after the latest edit.
  const Bitmap& photo() const { return studio.image().photo().bitmap; }

  QTemporaryDir dir;
  Studio studio;
  // Declared after studio, so it is destroyed before the Studio it was built on.
  std::unique_ptr<MainWindow> window;
  EditPage* page = nullptr;
};

TEST_F(EditPageTest, ControlsCarryTheirNamesAndTexts) {
  auto* prev = child<QWidget>("PrevCB");
  ASSERT_NE(prev, nullptr);
  EXPECT_EQ(prev->size(), QSize(313, 201));
  EXPECT_EQ(child<QPushButton>("sBitBtn1")->text(), QString::fromUtf8(" 90 влево  "));
  EXPECT_EQ(child<QPushButton>("sBitBtn2")->text(), QString::fromUtf8("90  вправо"));
  EXPECT_EQ(child<QPushButton>("sButton3")->text(), QString::fromUtf8("Применить"));
  EXPECT_EQ(child<QPushButton>("sButton4")->text(), QString::fromUtf8("Сброс"));
  EXPECT_EQ(child<QLineEdit>("Angle")->text(), QStringLiteral("0"));
  for (const char* slider : {"EBrid", "ECont", "ESat", "EHue", "ELight", "ERed", "EGreen", "EBlue", "ALV"}) {
    EXPECT_NE(child<QWidget>(slider), nullptr) << slider;
  }
  const char* tabs[] = {"Яркость", "Оттенки", "Баланс", "Поворот", "Кадрировать"};
  for (int t = 0; t < 5; ++t) {
    // The tab buttons are named EditTab0 to EditTab4, with texts in the order of tabs.
    EXPECT_EQ(child<QAbstractButton>(QStringLiteral("EditTab%1").arg(t).toLatin1().constData())->text(),
              QString::fromUtf8(tabs[t]));
  }
}

TEST_F(EditPageTest, ImageMenuFollowsThePicture) {
  QMenu* menu = child<QMenu>("ImageMenu");
  ASSERT_NE(menu, nullptr);
  // Emitting aboutToShow runs the menu's update as opening it would; with no photo, all seven
  // items are disabled.
  emit menu->aboutToShow();
  for (const char* item : {"N39", "N41", "N37", "N20", "N29", "N34", "N40"}) {
    EXPECT_FALSE(window->command(QString::fromLatin1(item))->isEnabled()) << item;
  }
  open(40, 30);
  emit menu->aboutToShow();
  for (const char* item : {"N39", "N41", "N37", "N20", "N29", "N34", "N40"}) {
    EXPECT_TRUE(window->command(QString::fromLatin1(item))->isEnabled()) << item;
  }
  // N41 flips vertically: row 0's white moves to row 29 of the 30-row photo, and both the undo
  // caption and the Undo item name the flip.
  window->command(QStringLiteral("N41"))->trigger();
  EXPECT_EQ(photo().pixel(5, 29), kWhite);
  EXPECT_EQ(studio.undoCaption(), QString::fromUtf8("Отменить вертикальное отражение"));
  EXPECT_EQ(window->command(QStringLiteral("UndoM"))->text(), studio.undoCaption());
}

TEST_F(EditPageTest, TypingTheAngleAndTheTurnButtonsMoveTheSlider) {
  open(40, 30);
  auto* angle = child<QLineEdit>("Angle");
  angle->setFocus();
  angle->selectAll();
  // The keys arrive one at a time; "300" ends as 180 in both the slider and the field, so values
  // past the range are clamped to its maximum.
  QTest::keyClicks(angle, QStringLiteral("300"));
  EXPECT_EQ(*page->tool().controlValue(QStringLiteral("ALV")), 180);
  EXPECT_EQ(angle->text(), QStringLiteral("180"));
  // The left turn button puts the slider at -90, and the field follows.
  child<QPushButton>("sBitBtn1")->click();
  EXPECT_EQ(*page->tool().controlValue(QStringLiteral("ALV")), -90);
  EXPECT_EQ(angle->text(), QStringLiteral("-90"));
}

TEST_F(EditPageTest, CropTabSelectsOnTheViewAndApplyCrops) {
  open(200, 100);
  child<QAbstractButton>("EditTab4")->click();
  ImageView* view = window->view();
  EXPECT_EQ(view->mouseMode(), MouseMode::SelectRectangle);
  // The default selection keeps a 10-pixel margin: 200×100 gives 180×80 at (10,10); as a square
  // from (10,10), only 90 rows remain, so the side is 90.
  EXPECT_EQ(view->selection(), QRect(10, 10, 180, 80));
  page->tool().setControl(QStringLiteral("Props"), 1);
  EXPECT_EQ(view->selection(), QRect(10, 10, 90, 90));  // the bottom edge limits the square
  EXPECT_DOUBLE_EQ(view->selectionAspect(), 1.0);
  // Apply crops to the selection, then clears it and turns the mouse mode off.
  child<QPushButton>("sButton3")->click();
  EXPECT_EQ(photo().width(), 90);
  EXPECT_EQ(photo().height(), 90);
  EXPECT_TRUE(view->selection().isEmpty());
  EXPECT_EQ(view->mouseMode(), MouseMode::Off);
}

TEST_F(EditPageTest, SelectionMovesAndResizesByTheMouseKeepingItsProportion) {
  open(200, 100);
  child<QAbstractButton>("EditTab4")->click();
  page->tool().setControl(QStringLiteral("Props"), 1);
  ImageView* view = window->view();
  ASSERT_EQ(view->selection(), QRect(10, 10, 90, 90));
  QWidget* port = view->viewport();
  // Document points are mapped to viewport pixels, and drag distances are scaled by zoom / 100, so
  // a 40-pixel move in the photo stays 40 at any zoom.
  auto at = [&](double x, double y) { return view->documentToViewport(QPointF(x, y)).toPoint(); };
  const double scale = view->zoom() / 100.0;
  // A press inside moves it: as far as the mouse went, never out of the photo.
  QTest::mousePress(port, Qt::LeftButton, {}, at(50, 50));
  QTest::mouseMove(port, at(50, 50) + QPoint(static_cast<int>(std::lround(40 * scale)), 0));
  QTest::mouseRelease(port, Qt::LeftButton, {}, at(90, 50));
  EXPECT_EQ(view->selection().size(), QSize(90, 90));
  // The 90×90 square moves from x = 10 by about 40, allowing 2 pixels for zoom rounding; the
  // tool's selection matches the view's.
  EXPECT_NEAR(view->selection().x(), 50, 2);
  EXPECT_EQ(page->tool().selection().x, view->selection().x());
  QTest::mousePress(port, Qt::LeftButton, {}, at(60, 50));
  // Dragging far past the right edge stops the square at the photo's edge; QRect's right() is
  // inclusive, hence the + 1.
  QTest::mouseMove(port, at(400, 50));
  QTest::mouseRelease(port, Qt::LeftButton, {}, at(400, 50));
  EXPECT_EQ(view->selection().right() + 1, 200);
  // A corner grabbed resizes it from the opposite corner, still square.
  const QRect r = view->selection();
  QTest::mousePress(port, Qt::LeftButton, {}, at(r.right() + 1, r.bottom() + 1));
  QTest::mouseMove(port, at(r.x() + 40, r.y() + 30));
  QTest::mouseRelease(port, Qt::LeftButton, {}, at(r.x() + 40, r.y() + 30));
  EXPECT_EQ(view->selection().topLeft(), r.topLeft());
  EXPECT_EQ(view->selection().width(), view->selection().height());
  EXPECT_NEAR(view->selection().width(), 40, 2);
  EXPECT_EQ(page->tool().selection().width, view->selection().width());
}

TEST_F(EditPageTest, ResizeDialogMergesThenRefusesZeroThenResizesAsAJob) {
  open(40, 30);
  // The extra layer makes opening Resize merge the layers first, which is itself one undo step.
  studio.image().addLayer(Bitmap(8, 8, kBlack), 4, 4);
  ResizeDialog* dialog = page->resizeDialog();
  QStringList refusals;
  dialog->setMessageSink([&](const QString& m) { refusals << m; });
  page->tool().openResize();
  dialog->show();
  EXPECT_EQ(studio.image().layerCount(), 1);
  EXPECT_EQ(studio.undoCaption(), QString::fromUtf8("Отменить оформление фотографии"));
  auto* dw = child<QSpinBox>("DW");
  auto* dh = child<QSpinBox>("DH");
  EXPECT_EQ(dw->value(), 40);
  EXPECT_EQ(dh->value(), 30);
  // With the ratio kept, width 20 of 40 halves the height, 30 to 15; with it unchecked, a zero
  // height leaves the width alone.
  dw->setValue(20);
  EXPECT_EQ(dh->value(), 15);
  child<QCheckBox>("Ratio")->setChecked(false);
  dh->setValue(0);
  EXPECT_EQ(dw->value(), 20);
  // The zero height is refused with one message, the photo unchanged and the dialog left open.
  dialog->confirm();
  ASSERT_EQ(refusals.size(), 1);
  EXPECT_EQ(photo().width(), 40);
  EXPECT_TRUE(dialog->isVisible());
  dh->setValue(10);
  // Created before confirm, so the end of the resize job cannot be missed; waits up to ten
  // seconds, and the signal's first argument must be false.
  QSignalSpy ended(dialog, &ResizeDialog::resizeEnded);
  dialog->confirm();
  ASSERT_TRUE(ended.wait(10000));
  EXPECT_FALSE(ended.at(0).at(0).toBool());
  EXPECT_EQ(photo().width(), 20);
  EXPECT_EQ(photo().height(), 10);
  EXPECT_EQ(studio.undoCaption(), QString::fromUtf8("Отменить изменение размера"));
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(EditPageTest, EnhanceThumbnailsArePortraitHighAndChoosingAppliesAtFullSize) {
  open(60, 90);
  EnhanceDialog* dialog = page->enhanceDialog();
  // The spy is attached before show so an early signal is not lost.
  QSignalSpy ready(dialog, &EnhanceDialog::thumbnailsReady);
  dialog->show();
  ASSERT_TRUE(ready.wait(10000));
  ThumbnailStrip* strip = dialog->strip();
  ASSERT_EQ(strip->count(), 6);
  EXPECT_EQ(strip->selectedIndex(), 5);
  // Six thumbnails with the last selected; the 60×90 portrait is scaled to a height of 200, so its
  // width is 60 * 200 / 90 = 133.3, shown as 133.
  EXPECT_EQ(strip->pictureRect(0).height(), 200);
  EXPECT_EQ(strip->pictureRect(0).width(), 133);
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Автоматическое улучшение"));
  strip->setSelectedIndex(0);
  dialog->choose();
  EXPECT_EQ(studio.undoCaption(), QString::fromUtf8("Отменить автоматическое улучшение"));
  EXPECT_TRUE(studio.undoImage().samePixels(photo()));
  EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
}  // namespace virmeya::test

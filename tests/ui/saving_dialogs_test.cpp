// The saving dialogs offscreen: "Настройка качества JPEG", the save dialogs with their type list and
// overwrite question, "JPEG - оптимизация" with every control, the print preview, and the window's
// saving commands and close question.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "tests/ui/ui_test_support.h"
#include "ui/image_view.h"
#include "ui/jpeg_optimize_dialog.h"
#include "ui/main_window.h"
#include "ui/printing.h"
#include "ui/save_dialogs.h"
#include "workspace/saving.h"
#include "workspace/studio.h"

namespace virmeya {
namespace {

// A picture with structure, so JPEG sizes depend on the quality.
Bitmap bands(int w, int h) {
  // Each channel is a different function of the position, so neighbouring pixels differ and the
  // JPEG size changes with quality. For pixel (10, 3) the channels are 53, 21 and (10 xor 3) times
  // 3 = 27. The cast keeps only the low byte, so x = 60, y = 0 gives 300, stored as 44.
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.setPixel(x, y, Bgr{static_cast<std::uint8_t>(x * 5 + y), static_cast<std::uint8_t>(y * 7),
                           static_cast<std::uint8_t>((x ^ y) * 3)});
    }
  }
  return b;
}

// Each test gets its own temporary folder with a config folder inside it, and a 120 by 90 banded
// PNG already opened in the studio. The folder and everything written into it go away when the
// test ends.
class SavingUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::app();
    ASSERT_TRUE(dir.isValid());
    // The config folder is set before the photo is opened. The optimize dialog later writes its
    // temp.jpg there, and the activation test checks for it.
    studio.setConfigDir(dir.filePath("config"));
    const QString photo = dir.filePath("photo.png");
    // 120 by 90 is wider than tall, which the print test relies on for landscape. At three bytes a
    // pixel it is also the 32400-byte source size the optimize dialog reports.
    writePicture(bands(120, 90), photo.toStdString());
    ASSERT_TRUE(studio.openPhoto(photo).ok());
  }

  QTemporaryDir dir;
  Studio studio;
};

// Runs `action` once the next modal loop has started.
void whenModal(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

// The quality dialog is driven through its modal loop: a zero-delay timer queued before ask()
// fires inside that loop and acts as the user.
TEST_F(SavingUiTest, JpegQualityDialogControls) {
  JpegQualityDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Настройка качества JPEG"));
  QSpinBox* jComp = dialog.findChild<QSpinBox*>("JComp");
  ASSERT_EQ(jComp, dialog.jComp());
  EXPECT_EQ(jComp->minimum(), 5);
  EXPECT_EQ(jComp->maximum(), 100);
  EXPECT_EQ(jComp->value(), 80);
  bool labelled = false;
  for (QLabel* l : dialog.findChildren<QLabel*>()) labelled |= l->text() == QString::fromUtf8("Качество изображения");
  EXPECT_TRUE(labelled);
  QPushButton* save = dialog.findChild<QPushButton*>("SaveButton");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->text(), QString::fromUtf8("Сохранить"));

  // "Сохранить" closes the dialog with the value chosen.
  whenModal([&] {
    // The timer fires inside ask(80), so this 55 replaces the 80 that ask has just put into the
    // spin edit.
    jComp->setValue(55);
    save->click();
  });
  // ask blocks until the dialog closes, then returns whatever the spin edit holds.
  EXPECT_EQ(dialog.ask(80), 55);
  EXPECT_FALSE(dialog.isVisible());
  // Closed another way, the value counts too; the spin edit keeps the start value it was given.
  whenModal([&] {
    // The start value passed to ask is in place by the time the loop runs, which proves ask seeds
    // the spin edit before going modal.
    EXPECT_EQ(jComp->value(), 40);
    jComp->setValue(33);
    dialog.reject();
  });
  // Reject still returns the spin value, 33, not the 40 it started with: the answer does not
  // depend on which button closed the dialog.
  EXPECT_EQ(dialog.ask(40), 33);
}

TEST_F(SavingUiTest, PictureSaveDialogListsTheTypesAndSuppliesTheExtension) {
  // The type passed to the factory decides which name filter starts selected.
  std::unique_ptr<PictureSaveDialog> sava(PictureSaveDialog::makePictureDialog(nullptr, kSaveTypeTiff));
  EXPECT_EQ(sava->objectName(), "Sava");
  EXPECT_EQ(sava->acceptMode(), QFileDialog::AcceptSave);
  // The dialog shows exactly the shared filter list, so any change to saveTypeFilters shows up
  // here.
  EXPECT_EQ(sava->nameFilters(), saveTypeFilters());
  EXPECT_EQ(sava->nameFilters().at(0), QString::fromUtf8("Изображение TIFF (*.tif *.tiff)"));
  EXPECT_TRUE(sava->nameFilters().at(6).contains("*.png"));
  EXPECT_EQ(sava->selectedNameFilter(), saveTypeFilter(kSaveTypeTiff));
  sava->setDirectory(dir.path());
  sava->selectFile(dir.filePath("holiday"));
  // Only "holiday" was typed, so finalName appends the extension of the selected filter: TIFF
  // gives ".tif", and switching to PNG gives ".png".
  EXPECT_EQ(sava->finalName(), dir.filePath("holiday.tif"));
  sava->selectNameFilter(saveTypeFilter(kSaveTypePng));
  EXPECT_EQ(sava->finalName(), dir.filePath("holiday.png"));
}

TEST_F(SavingUiTest, PictureSaveDialogSuggestsThePhotosOwnNameAndFolder) {
  const QString photo = dir.filePath(QString::fromUtf8("Отпуск у моря.jpeg"));
  // When given the photo's path, the dialog starts in the photo's folder with its base name and
  // the ".jpeg" swapped for the chosen type's extension.
  std::unique_ptr<PictureSaveDialog> sava(PictureSaveDialog::makePictureDialog(nullptr, kSaveTypePng, photo));
  EXPECT_EQ(QDir(sava->directory()).absolutePath(), QDir(dir.path()).absolutePath());
  EXPECT_EQ(sava->finalName(), dir.filePath(QString::fromUtf8("Отпуск у моря.png")));
  // Another type from the list: the suggested extension follows it.
  auto* types = sava->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  // The combo index is taken as the type constant minus one. Qt emits activated only for real user
  // picks, not for setCurrentIndex, so both signals are sent by hand.
  types->setCurrentIndex(kSaveTypeBmp - 1);  // as a user's choice from the list
  emit types->activated(kSaveTypeBmp - 1);
  emit types->textActivated(types->currentText());
  // The suggested name follows the new type, keeping the photo's base name.
  EXPECT_EQ(sava->finalName(), dir.filePath(QString::fromUtf8("Отпуск у моря.bmp")));
}

// The overwrite question must be asked about the name finalName would write, not the text typed.
// "taken" exists only as "taken.jpg".
TEST_F(SavingUiTest, OverwriteQuestionGuardsTheNameReallyWritten) {
  QFile existing(dir.filePath("taken.jpg"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  std::unique_ptr<PictureSaveDialog> sava(PictureSaveDialog::makePictureDialog(nullptr, kSaveTypeJpeg));
  sava->setDirectory(dir.path());
  QStringList asked;
  bool answer = false;
  // The hook stands in for the message box, recording each name asked about and answering with the
  // current value of answer.
  sava->setOverwriteQuestion([&](const QString& name) {
    asked << name;
    return answer;
  });
  // The dialog is shown so that visibility after a refused accept means something.
  sava->show();
  sava->selectFile(dir.filePath("taken"));  // "taken.jpg" is what would be written
  sava->accept();
  ASSERT_EQ(asked, QStringList{dir.filePath("taken.jpg")});
  // After a "no" answer, accept is abandoned and the dialog remains open for another name.
  EXPECT_TRUE(sava->isVisible());  // "Нет": the dialog stays for another name
  answer = true;
  sava->accept();
  // The second accept asks again, so asked now holds two names. The true answer lets the dialog
  // accept.
  EXPECT_EQ(sava->result(), QDialog::Accepted);
  sava->hide();

  // A new name asks nothing.
  std::unique_ptr<PictureSaveDialog> fresh(PictureSaveDialog::makePictureDialog(nullptr, kSaveTypePng));
  fresh->setDirectory(dir.path());
  fresh->setOverwriteQuestion([&](const QString& name) {
    asked << name;
    return false;
  });
  fresh->show();
  fresh->selectFile(dir.filePath("new"));
  fresh->accept();
  EXPECT_EQ(fresh->result(), QDialog::Accepted);
  // Still 2 from the first dialog: "new.png" does not exist, so the fresh dialog accepted without
  // calling its hook.
  EXPECT_EQ(asked.size(), 2);
}

// The JPEG-only box has a single filter, and its finalName adds ".jpg" only when missing, so
// "a.jpg" does not become "a.jpg.jpg".
TEST_F(SavingUiTest, JpegSaveBoxHasOneFilterAndTheMendedSuffix) {
  std::unique_ptr<PictureSaveDialog> box(PictureSaveDialog::makeJpegDialog(nullptr));
  EXPECT_EQ(box->objectName(), "SaveJPEG");
  EXPECT_EQ(box->nameFilters(), QStringList{"Изображение JPEG (*.jpg)"});
  box->setDirectory(dir.path());
  box->selectFile(dir.filePath("a.jpg"));
  EXPECT_EQ(box->finalName(), dir.filePath("a.jpg"));
  box->selectFile(dir.filePath("b"));
  EXPECT_EQ(box->finalName(), dir.filePath("b.jpg"));
}

TEST_F(SavingUiTest, OptimizeDialogControls) {
  // The dialog works on the studio's saving side; the sizes below are its fixed layout.
  JpegOptimizeDialog dialog(Saving::of(studio));
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("JPEG - оптимизация"));
  ImageView* sr = dialog.findChild<ImageView*>("SR");
  ImageView* ds = dialog.findChild<ImageView*>("DS");
  ASSERT_TRUE(sr && ds);
  EXPECT_EQ(sr->size(), QSize(401, 281));
  EXPECT_EQ(ds->size(), QSize(425, 281));
  struct SliderCase {
    const char* name;
    int min, max, start;
  } sliders[] = {{"Compress", 1, 100, 80}, {"Smooth", 0, 100, 0}};
  for (const SliderCase& c : sliders) {
    QSlider* s = dialog.findChild<QSlider*>(c.name);
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(s->minimum(), c.min);
    EXPECT_EQ(s->maximum(), c.max);
    EXPECT_EQ(s->value(), c.start);
    EXPECT_EQ(s->tickInterval(), 10);
    EXPECT_NE(s->tickPosition(), QSlider::NoTicks);
  }
  QCheckBox* optimal = dialog.findChild<QCheckBox*>("Optimal");
  ASSERT_NE(optimal, nullptr);
  EXPECT_FALSE(optimal->isChecked());
  EXPECT_EQ(optimal->text(), QString::fromUtf8("Оптимальный алгоритм сжатия"));
  QStringList labels;
  for (QLabel* l : dialog.findChildren<QLabel*>()) labels << l->text();
  for (const char* text : {"Исходное изображение", "Изображение в формате JPEG", "Качество картинки", "Сглаживание"}) {
    EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
  }
  EXPECT_TRUE(labels.contains(QString::fromUtf8(
      "Для масштабирования фото кликните по нему мышью и используйте колесо прокрутки. Для просмотра "
      "изменений нажмите \"Просмотр\"")));
  QStringList buttons;
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) buttons << b->text();
  for (const char* text : {"Просмотр", "Сохранить", "Закрыть"}) {
    EXPECT_TRUE(buttons.contains(QString::fromUtf8(text))) << text;
  }
  // "Source" and "Dest" are the labels that later tests read through sourceText and destText.
  EXPECT_NE(dialog.findChild<QLabel*>("Source"), nullptr);
  EXPECT_NE(dialog.findChild<QLabel*>("Dest"), nullptr);
}

TEST_F(SavingUiTest, SaveDialogOffersToDropThePlaceUnchecked) {
  std::unique_ptr<PictureSaveDialog> sava(PictureSaveDialog::makePictureDialog(nullptr, kSaveTypeJpeg));
  // The checkbox to drop location data belongs to the picture save dialog, not the JPEG box, and
  // starts unchecked.
  auto* dropGps = sava->findChild<QCheckBox*>("DropGps");
  ASSERT_NE(dropGps, nullptr);
  EXPECT_EQ(dropGps->text(), QString::fromUtf8("Удалить сведения о месте съёмки"));
  EXPECT_FALSE(dropGps->isChecked());
}

TEST_F(SavingUiTest, OptimizeDialogFitsUnderTheSizeOrSaysItCannot) {
  JpegOptimizeDialog dialog(Saving::of(studio));
  const Bitmap& layer0 = studio.image().layer(0).bitmap;
  dialog.show();
  // maxKb exists once the dialog is shown; the fit button reads its value in kilobytes.
  ASSERT_NE(dialog.maxKb(), nullptr);
  const auto at100 = encodeJpeg(layer0, JpegOptions{100, 0, false});
  const auto at5 = encodeJpeg(layer0, JpegOptions{5, 0, false});
  // A limit between the two ends: the slider moves to the highest quality that fits, Dest shows it.
  const int limit = static_cast<int>((at100.size() + at5.size()) / 2 / 1024);
  ASSERT_GT(limit * 1024, static_cast<int>(at5.size()));
  dialog.maxKb()->setValue(limit);
  dialog.findChild<QPushButton*>("FitButton")->click();
  const int q = dialog.compress()->value();
  const auto fitted = encodeJpeg(layer0, JpegOptions{q, 0, false});
  // The fitted quality is the highest that fits: q stays within the budget, and q + 1 goes over
  // it.
  EXPECT_LE(fitted.size(), static_cast<std::size_t>(limit) * 1024);
  EXPECT_GT(encodeJpeg(layer0, JpegOptions{q + 1, 0, false}).size(), static_cast<std::size_t>(limit) * 1024);
  // After the fit, Dest already shows the size and quality chosen, with no "Просмотр" needed.
  EXPECT_EQ(dialog.destText()->text(), destSizeText(fitted.size(), q));
  // Smaller than quality 5 can make: the slider stays, the status line says why.
  if (at5.size() > 1024) {
    dialog.maxKb()->setValue(1);
    dialog.findChild<QPushButton*>("FitButton")->click();
    // An impossible limit leaves the slider at the quality found by the previous fit.
    EXPECT_EQ(dialog.compress()->value(), q);
    EXPECT_TRUE(dialog.statusBar()->currentMessage().contains(QString::fromUtf8("Даже при качестве 5%")))
        << dialog.statusBar()->currentMessage().toStdString();
  }
  dialog.hide();
}

TEST_F(SavingUiTest, OptimizeDialogEstimatesOnActivationAndOnPreviewOnly) {
  JpegOptimizeDialog dialog(Saving::of(studio));
  const Bitmap& layer0 = studio.image().layer(0).bitmap;
  // Showing the dialog activates it, and activation alone fills both size labels and both
  // pictures.
  dialog.show();  // activation
  EXPECT_EQ(dialog.sourceText()->text(), sourceSizeText(120, 90));
  // 120 by 90 pixels at three bytes each is 32400 bytes, 31.64 KB, shown as 32.
  EXPECT_EQ(dialog.sourceText()->text(), QString::fromUtf8("Размер 32 Kb"));  // 31.64
  const auto at80 = encodeJpeg(layer0, JpegOptions{80, 0, false});
  EXPECT_EQ(dialog.destText()->text(), destSizeText(at80.size(), 80));
  EXPECT_TRUE(dialog.sourcePicture().photo().bitmap.samePixels(layer0));
  const Bitmap decoded80 = decodePicture(at80.data(), at80.size()).bitmap;
  // The right view shows the decoded JPEG, so compression loss is visible, not the original
  // pixels.
  EXPECT_TRUE(dialog.jpegPicture().photo().bitmap.samePixels(decoded80));
  // The estimate goes through a temp.jpg file in the studio's config folder.
  EXPECT_TRUE(QFile::exists(QDir(studio.configDir()).filePath("temp.jpg")));

  // Moving the slider changes nothing on the right until "Просмотр".
  dialog.compress()->setValue(100);
  // Changing the slider alone leaves the 80-quality label and picture in place.
  EXPECT_EQ(dialog.destText()->text(), destSizeText(at80.size(), 80));
  EXPECT_TRUE(dialog.jpegPicture().photo().bitmap.samePixels(decoded80));
  // "Просмотр" re-encodes at the slider's current quality; the larger size at 100 shows the new
  // encode was used.
  dialog.findChild<QPushButton*>("PreviewButton")->click();
  const auto at100 = encodeJpeg(layer0, JpegOptions{100, 0, false});
  EXPECT_EQ(dialog.destText()->text(), destSizeText(at100.size(), 100));
  EXPECT_GT(at100.size(), at80.size());
  EXPECT_FALSE(dialog.jpegPicture().photo().bitmap.samePixels(decoded80));
  dialog.findChild<QPushButton*>("CloseButton")->click();
  EXPECT_FALSE(dialog.isVisible());
  // "Закрыть" rejects the dialog.
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // After closing, both working copies are dropped, which shows up as width 1.
  EXPECT_EQ(dialog.sourcePicture().photo().bitmap.width(), 1);  // the copies are let go when closed
  EXPECT_EQ(dialog.jpegPicture().photo().bitmap.width(), 1);
  // The values last: reopened, the dialog starts where it was left.
  dialog.show();
  // The slider value survives closing, and reactivation re-estimates at 100 rather than the
  // default 80.
  EXPECT_EQ(dialog.compress()->value(), 100);
  EXPECT_EQ(dialog.destText()->text(), destSizeText(at100.size(), 100));
  dialog.hide();
}

TEST_F(SavingUiTest, OptimizeDialogSaveWritesOnceSuffixedAndCloses) {
  JpegOptimizeDialog dialog(Saving::of(studio));
  int boxes = 0;
  QString chosen = dir.filePath("small.jpg");
  // The hook replaces the JPEG file box. It counts calls and returns the chosen path, where an
  // empty string stands for a cancelled box.
  dialog.jpegSaveDialog = [&] {
    ++boxes;
    return chosen;
  };
  dialog.show();
  dialog.compress()->setValue(30);
  dialog.optimal()->setChecked(true);
  // Saving uses the slider's 30 and the optimal flag, asks for a file once, writes it and closes
  // the dialog.
  dialog.findChild<QPushButton*>("SaveButton")->click();
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(QFile::exists(chosen));
  // The path already ends in ".jpg", so no second suffix is added.
  EXPECT_FALSE(QFile::exists(chosen + ".jpg"));
  QFile f(chosen);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const auto expected = encodeJpeg(studio.image().layer(0).bitmap, JpegOptions{30, 0, true});
  // The file must match a fresh encode with the same options byte for byte, so nothing else is
  // written into it.
  EXPECT_EQ(f.readAll(), QByteArray(reinterpret_cast<const char*>(expected.data()), qsizetype(expected.size())));
  // Saving a JPEG copy here leaves the studio's modified flag clear.
  EXPECT_FALSE(studio.modifiedFlag());

  // A cancelled box writes nothing and the dialog still closes.
  chosen.clear();
  dialog.show();
  // With the empty answer, save writes nothing but still closes the dialog.
  dialog.findChild<QPushButton*>("SaveButton")->click();
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SavingUiTest, ViewsZoomWithTheWheelOnlyAfterAClick) {
  // A 1600 by 1200 photo is too big for the views, so both start fitted below 100 percent.
  studio.image().setPhoto(bands(1600, 1200));
  JpegOptimizeDialog dialog(Saving::of(studio));
  dialog.show();
  // Focus only moves inside an active window, and the click below must give the view focus.
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  for (ImageView* view : {dialog.sourceView(), dialog.jpegView()}) {
    const double fitted = view->zoom();
    EXPECT_LT(fitted, 100.0);  // a big photo is fitted into the view
    const QPointF centre = QRectF(view->viewport()->rect()).center();
    auto wheel = [&] {
      // An angle delta of (0, 120) is one wheel notch away from the user, sent straight to the
      // viewport.
      QWheelEvent event(centre, view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(view->viewport(), &event);
    };
    wheel();
    // Before any click the view has no focus and the wheel leaves the zoom as fitted.
    EXPECT_EQ(view->zoom(), fitted);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    ASSERT_TRUE(view->hasFocus());
    wheel();
    // Once the click has focused the view, the same notch zooms in.
    EXPECT_GT(view->zoom(), fitted);
  }
  dialog.hide();
}

TEST_F(SavingUiTest, OptimizeDialogViewsOpenFittedAndMoveTogether) {
  // At 6000 by 4000 the photo must be scaled well down to fit the views.
  studio.image().setPhoto(bands(6000, 4000));
  JpegOptimizeDialog dialog(Saving::of(studio));
  dialog.show();
  ImageView* sr = dialog.sourceView();
  ImageView* ds = dialog.jpegView();
  for (ImageView* view : {sr, ds}) {
    SCOPED_TRACE(view->objectName().toStdString());
    // Fitted means the whole picture is in view, so both scroll ranges are empty.
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);  // nothing to scroll: no scroll bars
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
    // The scaled size may exceed the viewport by at most half a pixel of rounding. At 10 percent
    // the photo is 600 by 400.
    EXPECT_LE(6000 * view->zoom() / 100.0, view->viewport()->width() + 0.5);
    EXPECT_LE(4000 * view->zoom() / 100.0, view->viewport()->height() + 0.5);
  }
  // The views have different widths but open at the same zoom, so they show matching areas.
  EXPECT_EQ(sr->zoom(), ds->zoom());
  // Zooming one view zooms the other; scrolling one scrolls the other.
  sr->setZoom(50.0);
  EXPECT_EQ(ds->zoom(), 50.0);
  // At 50 percent the photo is 3000 by 2000, big enough to scroll to 700 and 300 in both
  // directions.
  sr->horizontalScrollBar()->setValue(700);
  sr->verticalScrollBar()->setValue(300);
  EXPECT_EQ(ds->horizontalScrollBar()->value(), 700);
  EXPECT_EQ(ds->verticalScrollBar()->value(), 300);
  // The link works both ways: zooming the right view zooms the left one and keeps their scroll
  // positions equal.
  ds->setZoom(25.0);
  EXPECT_EQ(sr->zoom(), 25.0);
  EXPECT_EQ(sr->horizontalScrollBar()->value(), ds->horizontalScrollBar()->value());
  dialog.hide();
}

TEST_F(SavingUiTest, PrintPreviewAndPrintedPage) {
  QPrinter printer(QPrinter::HighResolution);
  const QImage picture = pictureImage(studio.image().current().bitmap);
  // preparePrinter picks the orientation from the picture's size; 120 by 90 is wider than tall, so
  // landscape.
  preparePrinter(printer, picture.size());
  EXPECT_EQ(printer.docName(), QString::fromUtf8("Вирмея"));
  EXPECT_EQ(printer.pageLayout().units(), QPageLayout::Millimeter);
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);  // 120 × 90
  std::unique_ptr<QPrintPreviewDialog> preview(makePrintPreview(nullptr, &printer, picture));
  EXPECT_EQ(preview->windowTitle(), QString::fromUtf8("Печать"));

  // Printing to a PDF file goes through the same painting.
  const QString pdf = dir.filePath("printed.pdf");
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  // Printing to a PDF file runs the same painting as the preview without a real printer.
  printPicture(printer, picture);
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // A "/Image" object in the PDF shows the picture itself was painted, not just an empty page.
  EXPECT_TRUE(bytes.contains("/Image"));
}

// ---- the window's commands

class SavingWindowTest : public SavingUiTest {
 protected:
  // Each dialog hook on SavingActions is replaced. The save dialog records the type asked for and
  // returns dialogAnswer with that same type, where an empty answer acts as cancel. The quality
  // dialog keeps the current value and counts the calls. The close question returns closeAnswer,
  // and error messages are collected instead of shown.
  void SetUp() override {
    SavingUiTest::SetUp();
    window = std::make_unique<MainWindow>(studio);
    actions = window->findChild<SavingActions*>("SavingActions");
    ASSERT_NE(actions, nullptr);
    actions->saveDialog = [this](int type) {
      dialogTypes.push_back(type);
      return SaveDialogOutcome{dialogAnswer, type};
    };
    actions->qualityDialog = [this](int current) {
      ++qualityAsked;
      return current;
    };
    actions->closeQuestion = [this] {
      ++closeAsked;
      return closeAnswer;
    };
    actions->errorMessage = [this](const QString& text) { errors << text; };
  }

  // Commands are looked up by name and must exist and be enabled before they are triggered.
  void trigger(const char* name) {
    QAction* a = window->command(name);
    ASSERT_NE(a, nullptr) << name;
    ASSERT_TRUE(a->isEnabled()) << name;
    a->trigger();
  }

  std::unique_ptr<MainWindow> window;
  SavingActions* actions = nullptr;
  std::vector<int> dialogTypes;
  QString dialogAnswer;
  int qualityAsked = 0;
  int closeAsked = 0;
  CloseAnswer closeAnswer = CloseAnswer::Cancel;
  QStringList errors;
};

TEST_F(SavingWindowTest, SaveAndQuickExportKeepTheType) {
  EXPECT_EQ(window->command("N10")->shortcut(), QKeySequence("Ctrl+S"));
  // Marking the image changed sets the modified flag, which a successful save clears.
  studio.notifyImageChanged();
  dialogAnswer = dir.filePath("one");
  trigger("N10");
  EXPECT_EQ(dialogTypes, std::vector<int>{kSaveTypeJpeg});
  EXPECT_EQ(qualityAsked, 1);
  // The first save offers JPEG, asks the quality once, and adds ".jpg" to the bare name.
  EXPECT_TRUE(QFile::exists(dir.filePath("one.jpg")));
  EXPECT_FALSE(studio.modifiedFlag());

  dialogAnswer = dir.filePath("two");
  trigger("IFF1");  // "Быстрый экспорт" > "TIFF"
  trigger("N10");
  // The TIFF quick export opens the save dialog with TIFF, and the next Ctrl+S reuses that type.
  EXPECT_EQ(dialogTypes, (std::vector<int>{kSaveTypeJpeg, kSaveTypeTiff, kSaveTypeTiff}));
  EXPECT_EQ(qualityAsked, 1);  // not asked for TIFF
  EXPECT_TRUE(QFile::exists(dir.filePath("two.tif")));
  // Each quick-export item opens the save dialog with its own type number. Only the JPEG item
  // brings a quality question.
  const std::pair<const char*, int> items[] = {{"BMP1", 5}, {"JPEG2", 3}, {"PNG1", 7}, {"GIF1", 2}};
  for (const auto& [name, type] : items) {
    trigger(name);
    EXPECT_EQ(dialogTypes.back(), type) << name;
  }
  EXPECT_EQ(qualityAsked, 2);  // the JPEG item asked
}

TEST_F(SavingWindowTest, FailedSaveIsReportedAndKeepsTheFlag) {
  studio.notifyImageChanged();
  // The folder does not exist, so writing fails.
  dialogAnswer = dir.filePath("missing-folder/photo.png");
  trigger("N10");
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().contains(dialogAnswer));
  // After a failed save the error names the target path and the work stays marked unsaved.
  EXPECT_TRUE(studio.modifiedFlag());
}

TEST_F(SavingWindowTest, CloseQuestionKeepsTheWindowWhenTheSaveDidNotHappen) {
  window->show();
  // Unmodified: closes without asking.
  window->close();
  EXPECT_EQ(closeAsked, 0);
  EXPECT_FALSE(window->isVisible());

  window->show();
  studio.notifyImageChanged();
  closeAnswer = CloseAnswer::Cancel;
  // Cancel is the first question asked: the window stays and the save dialog is never opened.
  window->close();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(dialogTypes.empty());

  // Yes, then the save dialog cancelled: the window stays open and the work is kept.
  closeAnswer = CloseAnswer::Yes;
  dialogAnswer.clear();
  // "Yes" opens the save dialog, but the empty answer cancels it, so the close is called off and
  // the work stays marked modified.
  trigger("N16");  // "Выход" passes through the question
  EXPECT_EQ(closeAsked, 2);
  EXPECT_EQ(dialogTypes.size(), 1u);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(studio.modifiedFlag());

  // Yes and a saved file: the window closes.
  dialogAnswer = dir.filePath("final.png");
  // The third question, still answered "Yes", now saves to final.png and then lets the window
  // close.
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(QFile::exists(dialogAnswer));

  window->show();
  studio.notifyImageChanged();
  closeAnswer = CloseAnswer::No;
  // "No" closes the window without opening the save dialog.
  window->close();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(SavingWindowTest, OpeningAnotherPhotoAsksBeforeDroppingUnsavedChanges) {
  const QString other = test::writeSolidPicture(dir, QStringLiteral("other.png"), 9, 4, rgb(1, 2, 3));
  const int width = studio.image().photo().bitmap.width();
  // Unmodified: opens without asking.
  window->openPhoto(other);
  EXPECT_EQ(closeAsked, 0);
  EXPECT_EQ(studio.image().photo().bitmap.width(), 9);

  window->openPhoto(dir.filePath("photo.png"));
  studio.notifyImageChanged();
  closeAnswer = CloseAnswer::Cancel;  // "Отмена" keeps everything
  // "Отмена" blocks the open, so the 120-wide photo and its modified flag remain.
  window->openPhoto(other);
  EXPECT_EQ(closeAsked, 1);
  EXPECT_EQ(studio.image().photo().bitmap.width(), width);
  EXPECT_TRUE(studio.modifiedFlag());
  studio.setRecentList({other});
  studio.selectRecent(0);
  // Opening from the recent list goes through the same question, raising the count to 2.
  window->openSelectedRecent();  // the recent strip asks too
  EXPECT_EQ(closeAsked, 2);
  EXPECT_EQ(studio.image().photo().bitmap.width(), width);

  closeAnswer = CloseAnswer::No;  // "Нет" drops the changes and opens
  // "Нет" discards the changes, opens the new photo and clears the flag.
  window->openPhoto(other);
  EXPECT_EQ(closeAsked, 3);
  EXPECT_EQ(studio.image().photo().bitmap.width(), 9);
  EXPECT_FALSE(studio.modifiedFlag());
}

TEST_F(SavingWindowTest, CopyPutsTheCurrentPictureOnTheClipboard) {
  EXPECT_EQ(window->command("N21")->shortcut(), QKeySequence("Ctrl+C"));
  // The added 7 by 5 layer is what Copy must take, not the 120 by 90 photo underneath.
  studio.image().addLayer(bands(7, 5));  // a pending layer is the current picture
  trigger("N21");
  const QImage copied = qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData());
  ASSERT_EQ(copied.size(), QSize(7, 5));
  // Both images are converted to one format, so the comparison is about pixels only.
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB888), pictureImage(bands(7, 5)).convertToFormat(QImage::Format_RGB888));
}

}  // namespace
}  // namespace virmeya

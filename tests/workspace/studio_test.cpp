// The studio model: pages and keep-or-drop, history with its captions and enabling, opening photos,
// the recent list and its file, fitting, status texts, the Edit preview reference.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fstream>

#include "imaging/codecs/codecs.h"
#include "imaging/errors.h"
#include "workspace/studio.h"
#include "workspace/text_file.h"

using namespace virmeya;

namespace {

// The expected texts are Cyrillic in UTF-8 source, so every literal goes through fromUtf8.
QString q(const char* s) { return QString::fromUtf8(s); }

// A picture whose every pixel depends on (x, y, seed), so two pictures are told apart anywhere.
Bitmap pattern(int w, int h, int seed) {
  // Each channel is cast to uint8_t, so values wrap modulo 256. Seeds 1 and 9, for instance, still
  // differ at every pixel's first channel.
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.setPixel(x, y, Bgr{std::uint8_t(x * 7 + seed), std::uint8_t(y * 5 + seed * 3), std::uint8_t(seed * 40 + x + y)});
    }
  }
  return b;
}

// Every test gets its own temporary folder for photo files and a fresh Studio with an empty
// history.
class StudioTest : public ::testing::Test {
 protected:
  QString writePhoto(const char* name, int w, int h, int seed) {
    const QString path = dir.filePath(q(name));
    // writePicture is handed the name given here, such as a.png, and the path is returned for
    // openPhoto.
    writePicture(pattern(w, h, seed), std::filesystem::path(path.toStdString()));
    return path;
  }
  // An undoable operation as the tools run it: here it inverts layer 0.
  void invertOperation(const char* caption, UndoableOptions options = {}) {
    // 255 - b never equals b for a byte, so the inversion changes every byte and the before and
    // after pictures can never compare equal.
    studio.runUndoable(q(caption), [](LayeredImage& doc) {
      Bitmap& b = doc.photo().bitmap;
      for (std::size_t i = 0; i < b.byteCount(); ++i) b.data()[i] = std::uint8_t(255 - b.data()[i]);
    }, options);
  }
  // What a Decor or Montage tool leaves while the user still looks at it.
  void addPendingLayer() {
    // The layer is added straight to the image, not through runUndoable, so it is the kind of
    // uncommitted layer that undo, page changes, opening and revert must drop.
    studio.image().addLayer(Bitmap(5, 5, kWhite), 2, 2);
    studio.notifyImageChanged();
  }
  // The Undo and Redo menu items and buttons, gathered into one value so a whole row of
  // expectations is compared at once.
  struct Enabling {
    bool undoM, undoB, redoM, redoB;
    friend bool operator==(const Enabling&, const Enabling&) = default;
  };
  Enabling enabling() const {
    return {studio.undoMenuEnabled(), studio.undoButtonEnabled(), studio.redoMenuEnabled(), studio.redoButtonEnabled()};
  }
  // Compares only the pixels of layer 0, the photo, against the given bitmap.
  bool layer0Is(const Bitmap& b) const { return studio.image().photo().bitmap.samePixels(b); }

  QTemporaryDir dir;
  Studio studio;
};

// A new Studio shows a 1×1 grey photo with an empty committed image, sits on the Open page with
// the photo panels hidden, and has nothing to undo or redo, which gives both the plain captions.
TEST_F(StudioTest, StartsBlankOnTheOpenPageWithNothingToUndo) {
  EXPECT_EQ(studio.image().layerCount(), 1);
  EXPECT_TRUE(layer0Is(Bitmap(1, 1, Bgr{128, 128, 128})));
  EXPECT_TRUE(studio.committedImage().empty());
  EXPECT_EQ(studio.mode(), kModeOpenPhoto);
  EXPECT_EQ(studio.page(), Page::Open);
  EXPECT_FALSE(studio.photoPanelsShown());
  EXPECT_EQ(enabling(), (Enabling{false, false, false, false}));
  EXPECT_EQ(studio.undoCaption(), q("Отменить"));
  EXPECT_EQ(studio.redoCaption(), q("Повторить"));
  EXPECT_EQ(studio.hint(), q("Выберите фотографию для оформления. Масштаб изображения регулируется колесом прокрутки."));
  EXPECT_FALSE(studio.modifiedFlag());
  EXPECT_FALSE(studio.pictureCommandsEnabled());
  EXPECT_EQ(studio.sizeText(), q("1 x 1"));
  EXPECT_EQ(kModeNames[0], std::string("Открыть фотографию"));
  EXPECT_EQ(kModeNames[1], std::string("Редактирование"));
}

// A successful open sets the editing mode and decor tab 1, hides the frame, and clears the
// template preview flag set just before. It adds the path to the recent list and makes the loaded
// pixels the committed image.
TEST_F(StudioTest, OpenLoadsTheFileAndEntersThePhotoOpenState) {
  const QString path = writePhoto("a.png", 40, 30, 1);
  studio.setTemplatePreviewFlag(true);
  const OpenResult r = studio.openPhoto(path);
  ASSERT_EQ(r.status, OpenResult::Status::Opened) << r.message.toStdString();
  EXPECT_TRUE(layer0Is(pattern(40, 30, 1)));
  EXPECT_TRUE(studio.committedImage().samePixels(pattern(40, 30, 1)));
  EXPECT_FALSE(studio.image().photo().frameShown);
  EXPECT_EQ(studio.mode(), kModeEditing);
  EXPECT_EQ(studio.decorTab(), 1);
  EXPECT_TRUE(studio.photoPanelsShown());
  EXPECT_EQ(studio.hint(), q("Теперь можно отредактировать фотографию или сразу приступить к оформлению"));
  EXPECT_FALSE(studio.templatePreviewFlag());
  EXPECT_FALSE(studio.modifiedFlag());
  EXPECT_EQ(studio.recentList(), QStringList{path});
  EXPECT_EQ(studio.openedFileName(), path);
  EXPECT_TRUE(studio.pictureCommandsEnabled());
  EXPECT_EQ(studio.sizeText(), q("40 x 30"));
}

// An empty path is how a cancelled dialog arrives: it reports Cancelled and leaves the photo and
// the recent list as they were.
TEST_F(StudioTest, CancelledDialogChangesNothing) {
  studio.openPhoto(writePhoto("a.png", 8, 8, 1));
  EXPECT_EQ(studio.openPhoto(QString()).status, OpenResult::Status::Cancelled);
  EXPECT_TRUE(layer0Is(pattern(8, 8, 1)));
  EXPECT_EQ(studio.recentList().size(), 1);
}

// The steps run in order on one studio, so each row's expected enabling depends on the rows before
// it. Revert right after an undo enables Undo again because revert is itself an undoable step, and
// it disables Redo. Opening the same file again empties both sides.
TEST_F(StudioTest, EnablingFollowsTheTable) {
  const QString path = writePhoto("a.png", 6, 4, 1);
  struct Step {
    const char* name;
    std::function<void()> run;
    Enabling expected;
  };
  const Step steps[] = {
      {"open", [&] { studio.openPhoto(path); }, {false, false, false, false}},
      {"operation", [&] { invertOperation(undo_caption::kMirror); }, {true, true, false, false}},
      {"undo", [&] { studio.undo(); }, {false, false, true, true}},
      {"redo", [&] { studio.redo(); }, {true, true, false, false}},
      {"undo again", [&] { studio.undo(); }, {false, false, true, true}},
      {"revert", [&] { studio.revert(); }, {true, true, false, false}},
      {"open again", [&] { studio.openPhoto(path); }, {false, false, false, false}},
  };
  for (const Step& s : steps) {
    s.run();
    EXPECT_EQ(enabling(), s.expected) << s.name;
  }
}

// History holds a single step, so a second undo returns false and leaves the photo and the Redo
// caption as the first undo left them.
TEST_F(StudioTest, UndoTwiceDoesNothingTheSecondTime) {
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  invertOperation(undo_caption::kSharpen);
  ASSERT_TRUE(studio.undo());
  EXPECT_TRUE(layer0Is(pattern(6, 4, 1)));
  const QString redoCaption = studio.redoCaption();
  EXPECT_FALSE(studio.undo());
  EXPECT_TRUE(layer0Is(pattern(6, 4, 1)));
  EXPECT_EQ(studio.redoCaption(), redoCaption);
  EXPECT_FALSE(studio.undoMenuEnabled());
}

// The operation's words follow each swap: after undo they appear in the Redo caption, after redo
// back in the Undo caption, each time with the matching verb in front.
TEST_F(StudioTest, UndoRedoUndoAlternatesAndCarriesTheWords) {
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  invertOperation(undo_caption::kEffect);
  Bitmap worked = studio.image().photo().bitmap.clone();
  EXPECT_EQ(studio.undoCaption(), q("Отменить применение эффекта"));

  studio.undo();
  EXPECT_TRUE(layer0Is(pattern(6, 4, 1)));
  EXPECT_TRUE(studio.committedImage().samePixels(pattern(6, 4, 1)));
  EXPECT_EQ(studio.redoCaption(), q("Повторить применение эффекта"));

  studio.redo();
  EXPECT_TRUE(layer0Is(worked));
  EXPECT_TRUE(studio.committedImage().samePixels(worked));
  EXPECT_EQ(studio.undoCaption(), q("Отменить применение эффекта"));

  studio.undo();
  EXPECT_TRUE(layer0Is(pattern(6, 4, 1)));
  EXPECT_EQ(studio.redoCaption(), q("Повторить применение эффекта"));
}

// A new operation after an undo clears Redo, and its own words replace the earlier ones in both
// captions.
TEST_F(StudioTest, OperationAfterUndoDisablesRedoAndReplacesTheCaption) {
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  invertOperation(undo_caption::kEffect);
  studio.undo();
  invertOperation(undo_caption::kFrame);
  EXPECT_FALSE(studio.redoMenuEnabled());
  EXPECT_FALSE(studio.redoButtonEnabled());
  EXPECT_FALSE(studio.redo());
  EXPECT_EQ(studio.undoCaption(), q("Отменить наложение рамки"));
  studio.undo();
  EXPECT_EQ(studio.redoCaption(), q("Повторить наложение рамки"));
}

// After saveUndo only the Undo button turns on, and the menu item stays off for the caller to set.
// The undo image becomes the pixels now shown.
TEST_F(StudioTest, SaveUndoLeavesTheMenuItemToTheCaller) {
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  invertOperation(undo_caption::kEffect);
  studio.undo();
  studio.saveUndo();
  EXPECT_EQ(enabling(), (Enabling{false, true, false, false}));
  EXPECT_TRUE(studio.undoImage().samePixels(studio.image().photo().bitmap));
}

// Undo and redo swap the two stored pictures: after undo, redoImage holds the worked pixels, and
// after redo, undoImage holds the original. A repeat in either direction is refused.
TEST_F(StudioTest, UndoAndRedoAlternateAnyNumberOfTimes) {
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  const Bitmap before = pattern(6, 4, 1);
  invertOperation(undo_caption::kEffect);
  const Bitmap after = studio.image().photo().bitmap.clone();
  ASSERT_FALSE(after.samePixels(before));
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(studio.undo());
    EXPECT_TRUE(layer0Is(before)) << round;
    EXPECT_TRUE(studio.committedImage().samePixels(before)) << round;
    EXPECT_TRUE(studio.redoImage().samePixels(after)) << round;
    EXPECT_FALSE(studio.undo());
    ASSERT_TRUE(studio.redo());
    EXPECT_TRUE(layer0Is(after)) << round;
    EXPECT_TRUE(studio.committedImage().samePixels(after)) << round;
    EXPECT_TRUE(studio.undoImage().samePixels(before)) << round;
    EXPECT_FALSE(studio.redo());
  }
  // A new step after an undo starts from what the photo shows.
  ASSERT_TRUE(studio.undo());
  invertOperation(undo_caption::kEffect);
  // The new step saved the pixels shown after the undo, the original, so undoing it goes back
  // there and not to any earlier state.
  EXPECT_TRUE(studio.undoImage().samePixels(before));
  EXPECT_TRUE(layer0Is(after));
  ASSERT_TRUE(studio.undo());
  EXPECT_TRUE(layer0Is(before));
}

// Undo drops every layer above the photo and moves the current layer back to 0, even when layer 1
// was selected.
TEST_F(StudioTest, UndoDropsPendingLayers) {
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  invertOperation(undo_caption::kEffect);
  addPendingLayer();
  studio.image().setCurrentLayer(1);
  studio.undo();
  EXPECT_EQ(studio.image().layerCount(), 1);
  EXPECT_EQ(studio.image().currentLayer(), 0);
  EXPECT_TRUE(layer0Is(pattern(6, 4, 1)));
}

// History keeps pixels only, so an alpha channel added by the operation is not stored there, while
// the committed copy keeps the whole bitmap. Undo and redo also carry the size change, as
// displayWidth shows: 6, then 3.
TEST_F(StudioTest, HistoryCopiesPixelsOnlyAndTracksSizeChanges) {
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  studio.runUndoable(q(undo_caption::kCrop), [](LayeredImage& doc) {
    Bitmap cropped = pattern(3, 2, 9);
    cropped.addAlpha(200);
    doc.setPhoto(std::move(cropped));
  });
  EXPECT_FALSE(studio.undoImage().hasAlpha());
  EXPECT_TRUE(studio.committedImage().hasAlpha());  // the committed copy is whole
  studio.undo();
  EXPECT_EQ(studio.image().photo().displayWidth, 6);
  EXPECT_FALSE(studio.redoImage().hasAlpha());
  EXPECT_EQ(studio.redoImage().width(), 3);
  studio.redo();
  EXPECT_EQ(studio.image().photo().displayWidth, 3);
  EXPECT_TRUE(layer0Is(pattern(3, 2, 9)));
}

TEST_F(StudioTest, PreviewOperationLeavesTheCommittedPictureUntilAPageChange) {
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  // commit = false changes the photo but leaves the committed image at the original pixels.
  invertOperation(undo_caption::kEffect, UndoableOptions{.commit = false});
  EXPECT_TRUE(studio.committedImage().samePixels(pattern(6, 4, 1)));
  Bitmap worked = studio.image().photo().bitmap.clone();
  // Leaving the page with only the photo layer commits the previewed change instead of discarding
  // it.
  studio.showMontagePage();  // one layer: the effect is kept
  EXPECT_EQ(studio.page(), Page::Montage);
  EXPECT_TRUE(studio.committedImage().samePixels(worked));
  EXPECT_TRUE(layer0Is(worked));
}

// A page change with a pending layer discards the tool's preview. The photo returns to the
// committed pixels, is no longer selectable and the mouse mode goes back to Scroll. The zoom set
// here to 300 is fitted again, and the 220-wide Edit preview reference is rebuilt.
TEST_F(StudioTest, PageChangeDropsPendingLayersAndReturnsToTheCommittedPhoto) {
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  studio.setZoom(300);
  // A tool previews over a picture started from the committed one.
  studio.image().photo().bitmap.assign(pattern(6, 4, 5));
  addPendingLayer();
  studio.showEditPage();
  EXPECT_EQ(studio.page(), Page::Edit);
  EXPECT_EQ(studio.image().layerCount(), 1);
  EXPECT_TRUE(layer0Is(pattern(6, 4, 1)));
  EXPECT_FALSE(studio.image().photo().selectable);
  EXPECT_EQ(studio.mouseMode(), MouseMode::Scroll);
  EXPECT_EQ(studio.zoom(), 100.0);  // fitted again
  EXPECT_EQ(studio.hint(), q("Редактирование фотографии"));
  EXPECT_EQ(studio.editPreviewReference().width(), 220);
}

// Each page button, pressed with a pending layer present, ends on that page with one layer showing
// the committed photo.
TEST_F(StudioTest, EveryPageButtonCommitsOrDiscards) {
  const Page pages[] = {Page::Edit, Page::Effects, Page::Montage, Page::Decor};
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  for (Page p : pages) {
    addPendingLayer();
    studio.pressPageButton(p);
    EXPECT_EQ(studio.page(), p);
    EXPECT_EQ(studio.image().layerCount(), 1) << pageWord(p);
    EXPECT_TRUE(layer0Is(pattern(6, 4, 1))) << pageWord(p);
  }
}

// pressOpenButton returns true only when the Open page is already showing, meaning the caller
// should run the file dialog. From any other page it returns false, switches to Open and drops
// pending layers.
TEST_F(StudioTest, OpenButtonOpensTheDialogOnlyOnTheOpenPage) {
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  EXPECT_TRUE(studio.pressOpenButton());  // Open page showing: the caller runs the dialog
  EXPECT_EQ(studio.page(), Page::Open);

  studio.showDecorPage();
  addPendingLayer();
  EXPECT_FALSE(studio.pressOpenButton());
  EXPECT_EQ(studio.page(), Page::Open);
  EXPECT_EQ(studio.image().layerCount(), 1);
  EXPECT_TRUE(layer0Is(pattern(6, 4, 1)));
}

// Opening another file drops pending layers and empties history, so the first photo can no longer
// be reached. A new operation's undo returns only to the newly opened photo.
TEST_F(StudioTest, OpeningDropsPendingLayersAndEmptiesTheHistory) {
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  invertOperation(undo_caption::kDecorations);
  addPendingLayer();
  studio.openPhoto(writePhoto("b.png", 7, 5, 2));
  EXPECT_EQ(studio.image().layerCount(), 1);
  EXPECT_TRUE(layer0Is(pattern(7, 5, 2)));
  EXPECT_EQ(enabling(), (Enabling{false, false, false, false}));
  EXPECT_FALSE(studio.undo());
  invertOperation(undo_caption::kCaption);
  EXPECT_TRUE(studio.undoMenuEnabled());
  studio.undo();
  EXPECT_TRUE(layer0Is(pattern(7, 5, 2)));
}

// Revert reloads the opened file at its original 6×4, undoing the crop to 3×2 as well. It drops
// the pending layer, resets the mouse mode to Scroll and records one undoable step with its own
// caption, and undoing that step brings back the worked photo.
TEST_F(StudioTest, RevertReloadsTheFileAndIsUndoable) {
  const QString path = writePhoto("a.png", 6, 4, 1);
  studio.openPhoto(path);
  studio.runUndoable(q(undo_caption::kCrop), [](LayeredImage& doc) { doc.setPhoto(pattern(3, 2, 7)); });
  invertOperation(undo_caption::kEffect);
  Bitmap worked = studio.image().photo().bitmap.clone();
  addPendingLayer();
  studio.setMouseMode(MouseMode::MoveLayers);

  const OpenResult r = studio.revert();
  EXPECT_EQ(r.status, OpenResult::Status::Opened);
  EXPECT_EQ(studio.image().layerCount(), 1);
  EXPECT_TRUE(layer0Is(pattern(6, 4, 1)));
  EXPECT_TRUE(studio.committedImage().samePixels(pattern(6, 4, 1)));
  EXPECT_EQ(studio.mouseMode(), MouseMode::Scroll);
  EXPECT_EQ(studio.undoCaption(), q("Отменить возврат к исходному"));

  studio.undo();
  EXPECT_TRUE(layer0Is(worked));
  EXPECT_EQ(studio.redoCaption(), q("Повторить возврат к исходному"));
}

// Revert uses the file opened last, even when it was opened from the recent list. The newest entry
// is index 0, so index 1 is a.png here.
TEST_F(StudioTest, RevertFollowsTheRecentPhotoLastOpened) {
  const QString a = writePhoto("a.png", 6, 4, 1), b = writePhoto("b.png", 5, 5, 2);
  studio.openPhoto(a);
  studio.openPhoto(b);
  studio.showOpenPage();
  studio.selectRecent(1);  // a.png
  studio.openSelectedRecent();
  invertOperation(undo_caption::kEffect);
  studio.revert();
  EXPECT_TRUE(layer0Is(pattern(6, 4, 1)));
}

// A file counts as unchanged when its size and modification time match those at opening. Revert
// then serves the pixels read at that time, even after an operation, its undo and its redo.
TEST_F(StudioTest, RevertServesThePixelsReadWhileTheFileIsUnchangedAndRereadsAChangedOne) {
  const QString path = writePhoto("a.png", 6, 4, 1);
  studio.openPhoto(path);
  const QDateTime opened = QFileInfo(path).lastModified();
  // Other pixels under the same size and time count as the same file: what was read serves,
  // through an operation, its Undo and Redo, which all move CommittedImage.
  writePhoto("a.png", 6, 4, 9);
  {
    QFile file(path);
    // setFileTime works only on an open file, so the file is opened just to reset its time to the
    // moment of opening.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(opened, QFileDevice::FileModificationTime));
  }
  // The same-size check is only meaningful if the seed-9 file really has the size of the original.
  // The seed-1 probe is written to compare against, and the assertion guards against the encoder
  // giving another size.
  ASSERT_EQ(QFileInfo(path).size(), QFileInfo(writePhoto("probe.png", 6, 4, 1)).size());
  invertOperation(undo_caption::kEffect);
  studio.undo();
  studio.redo();
  studio.revert();
  EXPECT_TRUE(layer0Is(pattern(6, 4, 1)));
  EXPECT_TRUE(studio.committedImage().samePixels(pattern(6, 4, 1)));
  studio.undo();  // the worked photo comes back
  EXPECT_FALSE(layer0Is(pattern(6, 4, 1)));

  // A file changed since it was opened is read again, as it now is.
  writePhoto("a.png", 7, 3, 5);
  // The new size marks the file as changed, so revert reads it again. Those new pixels are then
  // what the next revert serves.
  studio.revert();
  EXPECT_TRUE(layer0Is(pattern(7, 3, 5)));
  invertOperation(undo_caption::kEffect);
  studio.revert();
  EXPECT_TRUE(layer0Is(pattern(7, 3, 5)));
}

// With no file opened, revert keeps the blank 1×1 grey photo yet still records an undoable step
// with the revert caption.
TEST_F(StudioTest, RevertBeforeAnyPhotoKeepsTheBlankAndIsUndoable) {
  studio.revert();
  EXPECT_TRUE(layer0Is(Bitmap(1, 1, Bgr{128, 128, 128})));
  EXPECT_TRUE(studio.undoMenuEnabled());
  EXPECT_EQ(studio.undoCaption(), q("Отменить возврат к исходному"));
}

// When the file has vanished, revert reports Failed with the open-failure prefix. It keeps the
// worked photo and records no step, so Undo still names the effect and returns to the original.
TEST_F(StudioTest, RevertToAVanishedFileKeepsTheWorkedPhoto) {
  const QString path = writePhoto("a.png", 6, 4, 1);
  studio.openPhoto(path);
  invertOperation(undo_caption::kEffect);
  Bitmap worked = studio.image().photo().bitmap.clone();
  QFile::remove(path);
  const OpenResult r = studio.revert();
  EXPECT_EQ(r.status, OpenResult::Status::Failed);
  EXPECT_TRUE(r.message.startsWith(q("Не удалось открыть файл: ")));
  EXPECT_TRUE(layer0Is(worked));
  EXPECT_EQ(studio.undoCaption(), q("Отменить применение эффекта"));
  studio.undo();
  EXPECT_TRUE(layer0Is(pattern(6, 4, 1)));
}

// A failed open leaves the layers, the photo, the undo and committed images, the enabling, the
// recent list and the opened file name exactly as they were.
TEST_F(StudioTest, UnreadableFileKeepsEverythingAndIsNotRemembered) {
  const QString good = writePhoto("a.png", 6, 4, 1);
  studio.openPhoto(good);
  invertOperation(undo_caption::kEffect);
  addPendingLayer();
  Bitmap layer0 = studio.image().photo().bitmap.clone();
  const QString bad = dir.filePath(q("not-a-picture.jpg"));
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is plain text, not a photograph");
  }
  const Enabling before = enabling();
  const OpenResult r = studio.openPhoto(bad);
  EXPECT_EQ(r.status, OpenResult::Status::Failed);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.message.startsWith(q("Не удалось открыть файл: "))) << r.message.toStdString();
  // The message must carry a reason after the fixed prefix, not the prefix alone.
  EXPECT_GT(r.message.size(), q("Не удалось открыть файл: ").size());
  EXPECT_EQ(studio.image().layerCount(), 2);
  EXPECT_TRUE(layer0Is(layer0));
  EXPECT_TRUE(studio.undoImage().samePixels(pattern(6, 4, 1)));
  EXPECT_TRUE(studio.committedImage().samePixels(layer0));
  EXPECT_EQ(enabling(), before);
  EXPECT_EQ(studio.recentList(), QStringList{good});
  EXPECT_EQ(studio.openedFileName(), good);
  // A missing file is the same kind of failure.
  EXPECT_EQ(studio.openPhoto(dir.filePath(q("missing.png"))).status, OpenResult::Status::Failed);
}

// A JPEG cut in half still opens at its full 128 width and counts as ok with status Incomplete.
// Its message, repeated in the hint, says part of the picture is missing, and the file joins the
// recent list.
TEST_F(StudioTest, TruncatedJpegOpensAndSaysPartIsMissing) {
  // Noise makes the scan data far larger than the headers, so the cut falls inside the scan.
  Bitmap noisy(128, 128);
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < noisy.byteCount(); ++i) {
    // A linear congruential step with a fixed seed, keeping its top byte, gives the same noise on
    // every run.
    seed = seed * 1664525u + 1013904223u;
    noisy.data()[i] = std::uint8_t(seed >> 24);
  }
  const std::vector<std::uint8_t> jpeg = encodeJpeg(noisy, JpegOptions{});
  const QString path = dir.filePath(q("cut.jpg"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only the first half of the encoded bytes is written.
    f.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<qint64>(jpeg.size() / 2));
  }
  const OpenResult r = studio.openPhoto(path);
  ASSERT_EQ(r.status, OpenResult::Status::Incomplete) << r.message.toStdString();
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.message.contains(q("часть изображения отсутствует")));
  EXPECT_TRUE(studio.hint().contains(q("часть изображения отсутствует")));
  EXPECT_EQ(studio.image().photo().bitmap.width(), 128);
  EXPECT_EQ(studio.recentList(), QStringList{path});
  EXPECT_EQ(studio.mode(), kModeEditing);
}

TEST_F(StudioTest, BrokenColourProfileOpensThePictureAsStoredAndSaysSoInTheHint) {
  const std::vector<std::uint8_t> jpeg = encodeJpeg(pattern(40, 30, 3), JpegOptions{90, 0, false});
  // An APP2 ICC_PROFILE block (one part of one) right after the start marker, holding bytes that are
  // no profile at all.
  std::vector<std::uint8_t> block = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
  for (int i = 0; i < 300; ++i) block.push_back(std::uint8_t(i * 37 + 11));
  // A JPEG segment length counts its own two length bytes but not the marker, hence the + 2.
  const std::size_t length = block.size() + 2;
  // The first two bytes of the encoded JPEG, its start marker, come first, followed by the APP2
  // marker FF E2 and the length high byte first.
  std::vector<std::uint8_t> tagged(jpeg.begin(), jpeg.begin() + 2);
  tagged.insert(tagged.end(), {0xFF, 0xE2, std::uint8_t(length >> 8), std::uint8_t(length & 0xFF)});
  tagged.insert(tagged.end(), block.begin(), block.end());
  // The untouched rest of the JPEG follows the inserted block.
  tagged.insert(tagged.end(), jpeg.begin() + 2, jpeg.end());
  const QString path = dir.filePath(q("broken-profile.jpg"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(tagged.data()), static_cast<qint64>(tagged.size()));
  }
  const OpenResult r = studio.openPhoto(path);
  ASSERT_EQ(r.status, OpenResult::Status::Opened) << r.message.toStdString();
  EXPECT_EQ(studio.hint(), q("Цветовой профиль, встроенный в файл, повреждён; цвета показаны без его учёта."));
  // The pixels are the JPEG's own, unconverted, and files saved from it are not called sRGB.
  EXPECT_TRUE(layer0Is(decodePicture(jpeg.data(), jpeg.size()).bitmap));
  EXPECT_FALSE(studio.photoMetadata().srgb);
  EXPECT_EQ(studio.mode(), kModeEditing);
}

// Picture commands need a width of at least 3; the height does not matter, since 3×1 enables them
// while 2×50 does not.
TEST_F(StudioTest, PictureCommandsNeedAPictureWiderThanTwoPixels) {
  studio.openPhoto(writePhoto("narrow.png", 2, 50, 1));
  EXPECT_FALSE(studio.pictureCommandsEnabled());
  studio.openPhoto(writePhoto("three.png", 3, 1, 1));
  EXPECT_TRUE(studio.pictureCommandsEnabled());
}

// The modified flag turns on after an operation and after an undo, and turns off after saving the
// current layer and after opening a file.
TEST_F(StudioTest, ModifiedFlagFollowsChangesOpensAndSaves) {
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  EXPECT_FALSE(studio.modifiedFlag());
  invertOperation(undo_caption::kMonochrome);
  EXPECT_TRUE(studio.modifiedFlag());
  const QString out = dir.filePath(q("out.png"));
  ASSERT_TRUE(studio.saveCurrentLayer(out).ok);
  EXPECT_FALSE(studio.modifiedFlag());
  // The saved file reads back with exactly the photo's pixels.
  EXPECT_TRUE(readPicture(out.toStdString()).bitmap.samePixels(studio.image().photo().bitmap));
  studio.undo();
  EXPECT_TRUE(studio.modifiedFlag());
  studio.openPhoto(out);
  EXPECT_FALSE(studio.modifiedFlag());
}

// saveView writes the visible layers merged into one picture and leaves both layers of the
// document in place. Pixel (1,1) lies under the white layer placed at 1,1, while (0,0) lies
// outside it.
TEST_F(StudioTest, ViewOutputMergesVisibleLayersWithoutTouchingTheDocument) {
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  studio.image().addLayer(Bitmap(2, 2, kWhite), 1, 1);
  const QString out = dir.filePath(q("view.png"));
  ASSERT_TRUE(studio.saveView(out).ok);
  const Bitmap shown = readPicture(out.toStdString()).bitmap;
  EXPECT_TRUE(shown.samePixels(studio.image().flattened()));
  EXPECT_NE(shown.pixel(1, 1), pattern(6, 4, 1).pixel(1, 1));
  EXPECT_EQ(shown.pixel(0, 0), pattern(6, 4, 1).pixel(0, 0));
  EXPECT_EQ(studio.image().layerCount(), 2);
  EXPECT_TRUE(layer0Is(pattern(6, 4, 1)));
}

// Only lower bounds are set for document and history signals, since the calls above may emit them
// more than once. The single page change must emit pageChanged exactly once.
TEST_F(StudioTest, SignalsTellTheWindowWhatToRefresh) {
  int documents = 0, histories = 0, pages = 0;
  QObject::connect(&studio, &Studio::documentChanged, [&] { ++documents; });
  QObject::connect(&studio, &Studio::historyChanged, [&] { ++histories; });
  QObject::connect(&studio, &Studio::pageChanged, [&](Page) { ++pages; });
  studio.openPhoto(writePhoto("a.png", 6, 4, 1));
  invertOperation(undo_caption::kEffect);
  studio.showEffectsPage();
  EXPECT_GE(documents, 2);
  EXPECT_GE(histories, 2);
  EXPECT_EQ(pages, 1);
}

// ---- fitting and the status bar

TEST(StudioView, FitToWindowShowsSmallPhotosAt100AndLargeOnesAtTheFitLessOnePercent) {
  // If the photo fits the client size, the zoom is 100. Otherwise it is the smaller of
  // outer.width·100/w and outer.height·100/h, less 1. For example, 1000×500 in 620×420 gives
  // min(62, 84) − 1 = 61. A 20000-wide photo in a 100-wide view gives 0.5 − 1, which is raised to
  // 0.25.
  struct Case { int w, h; QSize client, outer; double zoom; };
  const Case cases[] = {
      {400, 300, {400, 300}, {404, 304}, 100.0},               // exactly the client size
      {401, 300, {400, 300}, {404, 304}, 404 * 100.0 / 401 - 1},
      {1000, 500, {600, 400}, {620, 420}, 62 - 1},             // width limits: 620·100/1000
      {500, 1000, {600, 400}, {620, 420}, 42 - 1},             // height limits: 420·100/1000
      {300, 450, {600, 400}, {620, 420}, 420 * 100.0 / 450 - 1},  // fits across, not down
      // Guards: a huge photo in a tiny view never gets a zero or negative zoom; no view size, 100 %.
      {20000, 100, {100, 100}, {100, 100}, 0.25},
      {500, 500, {0, 0}, {0, 0}, 100.0},
  };
  for (const Case& c : cases) {
    // A new Studio per case keeps an earlier zoom from affecting the next fit.
    Studio studio;
    studio.image().setPhoto(Bitmap(c.w, c.h));
    studio.fitToWindow(c.client, c.outer);
    EXPECT_DOUBLE_EQ(studio.zoom(), c.zoom) << c.w << "x" << c.h;
  }
}

// Halves go to the even neighbour: 62.5 shows 62 and 63.5 shows 64. Other fractions round to the
// nearest, so 99.4 shows 99.
TEST(StudioView, ZoomTextRoundsHalvesToEven) {
  struct Case { double zoom; const char* text; };
  const Case cases[] = {{62.5, "Масштаб: 62%"}, {63.5, "Масштаб: 64%"}, {99.4, "Масштаб: 99%"}, {100, "Масштаб: 100%"}};
  Studio studio;
  for (const Case& c : cases) {
    studio.setZoom(c.zoom);
    EXPECT_EQ(studio.zoomText(), q(c.text));
  }
}

TEST(StudioView, EditPreviewReferenceIs220WideAndLinear) {
  Studio studio;
  // A ramp 2·x across: a linear filter reproduces a linear ramp, so halving gives 4·i + 1 inside.
  Bitmap ramp(440, 200);
  for (int y = 0; y < 200; ++y) {
    // Across the whole width the value x/2 fills in, so every column holds a valid byte before the
    // first 128 columns are overwritten.
    for (int x = 0; x < 440; ++x) ramp.setPixel(x, y, Bgr{std::uint8_t(x / 2), 50, 50});
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 128; ++x) ramp.setPixel(x, y, Bgr{std::uint8_t(2 * x), 50, 50});
  }
  studio.image().setPhoto(std::move(ramp));
  studio.refreshEditPreview();
  const Bitmap& ref = studio.editPreviewReference();
  ASSERT_EQ(ref.width(), 220);
  // The height scales with the width: 200 · 220 / 440 = 100.
  EXPECT_EQ(ref.height(), 100);
  // Columns from 2 to 59 keep the filter away from the left edge and from the seam at input column
  // 128. The green channel, constant at 50, must stay 50.
  for (int i = 2; i < 60; ++i) EXPECT_EQ(ref.pixel(i, 50).b, 4 * i + 1) << i;
  EXPECT_EQ(ref.pixel(100, 10).g, 50);

  studio.image().setPhoto(Bitmap(301, 100, kWhite));
  studio.refreshEditPreview();
  EXPECT_EQ(studio.editPreviewReference().height(), 73);  // 100 · 220 / 301 = 73.09
  studio.image().setPhoto(Bitmap(100, 40, kWhite));      // a small photo grows to 220
  studio.refreshEditPreview();
  EXPECT_EQ(studio.editPreviewReference().width(), 220);
  // A photo narrower than 220 is enlarged, with the height scaled the same way: 40 · 220 / 100 =
  // 88.
  EXPECT_EQ(studio.editPreviewReference().height(), 88);
  // The far corner of an all-white photo stays white, so the resampling leaves no dark edge.
  EXPECT_EQ(studio.editPreviewReference().pixel(219, 87), kWhite);
}

// Each lower-case word maps to the page whose index is its position, and pageWord gives the same
// word back. Matching is case-sensitive, so "Edit" is rejected.
TEST(StudioPages, MacroWordsNameThePages) {
  const char* words[] = {"open", "edit", "effects", "montage", "decor"};
  for (int i = 0; i < kPageCount; ++i) {
    Page p = Page::Open;
    ASSERT_TRUE(pageFromWord(q(words[i]), &p));
    EXPECT_EQ(static_cast<int>(p), i);
    EXPECT_STREQ(pageWord(p), words[i]);
  }
  Page p;
  EXPECT_FALSE(pageFromWord(q("Edit"), &p));
}

}  // namespace

// The studio model: every protocol of the main window without a widget.
#include "workspace/studio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <new>

#include "imaging/codecs/codecs.h"
#include "imaging/errors.h"
#include "imaging/ops/geometry.h"
#include "imaging/parallel.h"
#include "imaging/pixel.h"
#include "workspace/text_file.h"

namespace virmeya {

const std::array<const char*, 12> kModeNames = {
    "Открыть фотографию", "Редактирование", "Эффекты",  "Шаблоны открыток",
    "Шаблоны рамок",      "Генератор рамок", "Акцентирование", "Шаблоны коллажей",
    "Маски",              "Границы",         "Украшения", "Надписи"};

namespace {

// Long enough for an opened photo's first frame, shorter than any hand reaches a command.
constexpr int kStoragePreparationDelayMs = 150;

// Enough for a photo's headers (its EXIF and colour profile included) before its pixels.
constexpr std::size_t kProbedBytes = std::size_t{1} << 20;

constexpr std::array<const char*, kPageCount> kPageWords = {"open", "edit", "effects", "montage", "decor"};

// A truncated file opens (the decoder leaves the missing part grey), but the user must know before
// saving it over the original.
constexpr const char* kIncompleteHint =
    "Файл прочитан не полностью: часть изображения отсутствует. Не сохраняйте его поверх исходного.";
constexpr const char* kIncompleteMessage = "Файл прочитан не полностью: часть изображения отсутствует.";

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::filesystem::path toPath(const QString& s) { return std::filesystem::path(s.toStdU16String()); }

// Reads a photo for layer 0 (plain 24-bit: transparent parts of a PNG or GIF become white paper).
// On failure `result` says why, in the message the window shows, and nothing else is touched.
bool readPhotoFile(const QString& path, DecodedPicture& picture, OpenResult& result) {
  try {
    readPicture(toPath(path), picture);
  } catch (const ImagingError& e) {
    result.status = OpenResult::Status::Failed;
    result.message = QString::fromUtf8(kOpenFailed) + QStringLiteral(": ") + fromStd(e.what());
    return false;
  } catch (const std::bad_alloc&) {
    result.status = OpenResult::Status::Failed;
    result.message = QString::fromUtf8(kOpenFailed) + QStringLiteral(": недостаточно памяти");
    return false;
  }
  if (picture.bitmap.hasAlpha()) flattenAlphaOntoWhite(picture.bitmap);
  result.status = picture.incomplete ? OpenResult::Status::Incomplete : OpenResult::Status::Opened;
  if (picture.incomplete) {
    result.message = QString::fromUtf8(kIncompleteMessage);
    // The codec words its reason for the middle of a sentence; on its own line it starts a sentence.
    if (!picture.warning.empty()) {
      QString reason = fromStd(picture.warning);
      reason[0] = reason[0].toUpper();
      result.message += QLatin1Char('\n') + reason;
    }
  }
  return true;
}

}  // namespace

const char* pageWord(Page page) { return kPageWords[static_cast<std::size_t>(page)]; }

bool pageFromWord(const QString& word, Page* page) {
  for (int i = 0; i < kPageCount; ++i) {
    if (word == QLatin1String(kPageWords[static_cast<std::size_t>(i)])) {
      *page = static_cast<Page>(i);
      return true;
    }
  }
  return false;
}

Studio::Studio(QObject* parent) : QObject(parent) {
  image_.setBackground(kDefaultBackground);
  // The view starts blank: a 1 × 1 picture of the background colour.
  image_.setPhoto(Bitmap(1, 1, kDefaultBackground));
  undoCaption_ = QString::fromUtf8(kUndoWord);
  redoCaption_ = QString::fromUtf8(kRedoWord);
  hint_ = QString::fromUtf8(kStartHint);
}

Studio::~Studio() = default;

// ---- small state

void Studio::notifyImageChanged() {
  modifiedFlag_ = true;
  emit documentChanged();
}

void Studio::setModifiedFlag(bool on) {
  modifiedFlag_ = on;
  emit changed();
}

void Studio::setMouseMode(MouseMode mode) {
  if (mode == mouseMode_) return;
  mouseMode_ = mode;
  emit mouseModeChanged(mode);
}

void Studio::setHint(const QString& text) {
  hint_ = text;
  emit hintChanged(text);
}

void Studio::setBackground(Bgr colour) {
  image_.setBackground(colour);
  emit documentChanged();
  emit changed();
}

void Studio::setPage(Page page) {
  page_ = page;
  emit pageChanged(page);
}

void Studio::setHistory(bool undoOn, bool redoOn) {
  undoMenuEnabled_ = undoButtonEnabled_ = undoOn;
  redoMenuEnabled_ = redoButtonEnabled_ = redoOn;
  emit historyChanged();
}

// Filling the current layer with the background first would be invisible: it is either removed or
// overwritten right after by every caller, so only the pending layers are dropped here.
void Studio::dropPendingLayers() { image_.removeAllButPhoto(); }

void Studio::setPhotoPixels(const Bitmap& source) {
  Layer& photo = image_.photo();
  photo.bitmap.assignPixels(source);
  photo.x = photo.y = 0;
  photo.fitDisplayToBitmap();
}

void Studio::commitLayer0() {
  if (committedIsPhoto_) return;
  // Right after an opening CommittedImage holds the photo as read: before it is first replaced, its
  // storage is kept for revert (a swap, not a copy).
  if (committedIsOpenedPicture_) {
    // Committing the photo unchanged keeps one picture for both.
    if (image_.photo().bitmap.samePixels(committedImage_)) return;
    std::swap(openedPicture_, committedImage_);
    committedIsOpenedPicture_ = false;
  }
  // CommittedImage is layer 0's picture until layer 0 changes: its own block goes back to the pool.
  committedImage_ = Bitmap();
  committedIsPhoto_ = true;
}

void Studio::separateCommitted() {
  if (!committedIsPhoto_) return;
  committedImage_.assign(image_.photo().bitmap);
  committedIsPhoto_ = false;
}

void Studio::commitOpenedPhoto(const QString& path, const OpenResult& result) {
  committedIsOpenedPicture_ = false;
  openedPicture_ = Bitmap();  // its block serves the commit
  commitLayer0();
  committedIsOpenedPicture_ = true;
  const QFileInfo file(path);
  openedFileSize_ = file.size();
  openedFileTime_ = file.lastModified();
  openedResult_ = result;
}

const Bitmap* Studio::keptOpenedPicture() const {
  const QFileInfo file(openedFileName_);
  if (!file.isFile() || file.size() != openedFileSize_ || file.lastModified() != openedFileTime_) return nullptr;
  if (committedIsOpenedPicture_) return &committedImage();
  return openedPicture_.empty() ? nullptr : &openedPicture_;
}

void Studio::stepHistory(Bitmap& keep, Bitmap& restore) {
  // The step trades buffers instead of copying a whole photo twice: `keep` takes layer 0's storage
  // (pixels only, as every history picture), layer 0 takes `restore`'s, and `restore` is left with
  // the old storage of `keep`, which the next step overwrites before anything reads it.
  // CommittedImage becomes the restored picture; only the photo as opened, kept there for revert,
  // must outlive the swap.
  if (committedIsOpenedPicture_) separateCommitted();
  Layer& photo = image_.photo();
  std::swap(keep, photo.bitmap);
  keep.dropAlpha();
  std::swap(photo.bitmap, restore);
  photo.x = photo.y = 0;
  photo.fitDisplayToBitmap();
  committedIsPhoto_ = false;
  commitLayer0();
}

// ---- history

void Studio::saveUndo() { saveUndo(image_.photo().bitmap); }

void Studio::saveUndo(const Bitmap& picture) {
  // Redo is disabled now and only an Undo, which refills RedoImage, enables it again: the old
  // picture can never be read. After an Undo UndoImage has no storage of its own, so RedoImage's
  // takes the copy; otherwise it goes back to the pool.
  const auto fits = [&picture](const Bitmap& b) {
    return b.width() == picture.width() && b.height() == picture.height();
  };
  if (!fits(undoImage_) && fits(redoImage_) && &picture != &redoImage_) std::swap(undoImage_, redoImage_);
  undoImage_.assignPixels(picture);
  redoImage_ = Bitmap();
  redoMenuEnabled_ = redoButtonEnabled_ = false;
  undoButtonEnabled_ = true;
  emit historyChanged();
}

void Studio::beginUndoable(const QString& caption) {
  undoMenuEnabled_ = true;
  undoCaption_ = caption;
  saveUndo();
  separateCommitted();  // the caller changes layer 0 next
}

void Studio::beginUndoable(const QString& caption, const Bitmap& before) {
  undoMenuEnabled_ = true;
  undoCaption_ = caption;
  saveUndo(before);
  separateCommitted();
}

void Studio::replacePhotoUndoably(const QString& caption, Bitmap& result) {
  undoMenuEnabled_ = true;
  undoCaption_ = caption;
  saveUndo(committedImage());
  std::swap(image_.photo().bitmap, result);
  if (committedIsPhoto_) {
    committedImage_ = std::move(result);
    committedIsPhoto_ = false;
  }
}

void Studio::finishUndoable(const UndoableOptions& options) {
  notifyImageChanged();
  if (options.commit) commitLayer0();
  if (options.refreshEditPreview && mode_ == kModeEditing) refreshEditPreview();
  emit changed();
}

bool Studio::undo() {
  if (!undoMenuEnabled_ || busy()) return false;
  dropPendingLayers();
  stepHistory(redoImage_, undoImage_);
  notifyImageChanged();
  // "Отменить" is 8 letters: the operation's words, with their leading space, carry over.
  redoCaption_ = QString::fromUtf8(kRedoWord) + undoCaption_.mid(QString::fromUtf8(kUndoWord).size());
  setHistory(false, true);
  if (mode_ == kModeEditing) refreshEditPreview();
  emit changed();
  return true;
}

bool Studio::redo() {
  // Not stated for Redo, but a disabled Redo doing something would be as wrong as for Undo.
  if (!redoMenuEnabled_ || busy()) return false;
  dropPendingLayers();
  stepHistory(undoImage_, redoImage_);
  notifyImageChanged();
  undoCaption_ = QString::fromUtf8(kUndoWord) + redoCaption_.mid(QString::fromUtf8(kRedoWord).size());
  setHistory(true, false);
  if (mode_ == kModeEditing) refreshEditPreview();
  emit changed();
  return true;
}

OpenResult Studio::revert() {
  OpenResult result;
  if (busy()) return result;
  DecodedPicture picture;
  const bool haveName = !openedFileName_.isEmpty();
  // The pixels read at opening serve while the file is unchanged on disk; a file changed since is
  // read again, as it now is.
  const Bitmap* kept = haveName ? keptOpenedPicture() : nullptr;
  if (kept != nullptr) {
    result = openedResult_;
  } else if (haveName) {
    // Read before touching anything: a file gone since it was opened must not cost the worked photo.
    if (!readPhotoFile(openedFileName_, picture, result)) return result;
  }
  beginUndoable(QString::fromUtf8(undo_caption::kRevert));
  dropPendingLayers();
  setMouseMode(MouseMode::Scroll);
  if (kept != nullptr) {
    setPhotoPixels(*kept);
    if (result.status == OpenResult::Status::Incomplete) setHint(QString::fromUtf8(kIncompleteHint));
  } else if (haveName) {
    image_.setPhoto(std::move(picture.bitmap));
    if (picture.incomplete) setHint(QString::fromUtf8(kIncompleteHint));
  } else {
    // Nothing was ever opened: the view keeps its blank picture.
    image_.clearCurrentToBackground();
    result.status = OpenResult::Status::Opened;
  }
  notifyImageChanged();
  if (haveName && kept == nullptr) {
    commitOpenedPhoto(openedFileName_, result);
  } else {
    commitLayer0();
  }
  if (mode_ == kModeEditing) refreshEditPreview();
  emit changed();
  return result;
}

// ---- pages

bool Studio::pressOpenButton() {
  if (page_ == Page::Open) return true;
  showOpenPage();
  return false;
}

void Studio::showOpenPage() {
  setPage(Page::Open);
  if (image_.layerCount() > 1) discardPendingLayers();
  recentStrip_ = recentList_;
  recentSelection_ = -1;
  emit recentStripChanged();
  emit changed();
}

void Studio::showEditPage() {
  setPage(Page::Edit);
  commitOrDiscard();
  setHint(QString::fromUtf8(kEditHint));
  refreshEditPreview();
  emit changed();
}

void Studio::showEffectsPage() {
  setPage(Page::Effects);
  commitOrDiscard();
  emit changed();
}

void Studio::showMontagePage() {
  setPage(Page::Montage);
  commitOrDiscard();
  emit changed();
}

void Studio::showDecorPage() {
  setPage(Page::Decor);
  commitOrDiscard();
  emit changed();
}

void Studio::pressPageButton(Page page) {
  if (busy()) return;
  switch (page) {
    case Page::Open: pressOpenButton(); break;
    case Page::Edit: showEditPage(); break;
    case Page::Effects: showEffectsPage(); break;
    case Page::Montage: showMontagePage(); break;
    case Page::Decor: showDecorPage(); break;
  }
}

void Studio::commitOrDiscard() {
  if (busy()) return;  // the running job reads CommittedImage
  if (image_.layerCount() < 2) {
    commitLayer0();
  } else {
    discardPendingLayers();
  }
}

void Studio::discardPendingLayers() {
  if (busy()) return;
  dropPendingLayers();
  Layer& photo = image_.photo();
  photo.bitmap.assign(committedImage());
  photo.x = photo.y = 0;
  photo.fitDisplayToBitmap();
  photo.selectable = false;
  setMouseMode(MouseMode::Scroll);
  notifyImageChanged();
  fitToWindow();
}

// ---- opening

OpenResult Studio::loadPhoto(const QString& path, bool fromDialog) {
  OpenResult result;
  if (path.isEmpty() || busy()) return result;  // a cancelled dialog changes nothing
  DecodedPicture picture;
  // While this core decodes, another one maps the pages the decoder is about to fill (fresh memory
  // costs more than the decoding's own writes) and reads the metadata kept for saving.
  try {
    const PictureInfo info = probePictureHead(toPath(path), kProbedBytes);
    picture.bitmap = Bitmap::uninitialized(info.width, info.height);
  } catch (const std::exception&) {
    // the decoding reports what is wrong with the file
  }
  SideTask mapping([target = picture.bitmap.pageSpan()] { Bitmap::mapPages(target); });
  PhotoMetadata metadata;
  SideTask readingMetadata([path, &metadata] { metadata = readMetadata(toPath(path)); });
  // An unreadable file leaves the document, its history and the committed picture as they were.
  if (!readPhotoFile(path, picture, result)) return result;
  dropPendingLayers();
  image_.setPhoto(std::move(picture.bitmap));
  notifyImageChanged();
  commitOpenedPhoto(path, result);
  prepareHistoryStorage();
  openedFileName_ = path;
  readingMetadata.wait();
  photoMetadata_ = std::move(metadata);
  // Its colours were turned into sRGB on reading; the files saved from it say so.
  photoMetadata_.srgb = !picture.iccProfile.empty() && picture.notice.empty();
  image_.photo().frameShown = false;
  fitToWindow();
  emit photoRead(path);  // before the recent list names it: its thumbnail is ready then
  if (fromDialog) addRecentFile(path);
  setHistory(false, false);
  setHint(QString::fromUtf8(picture.incomplete ? kIncompleteHint : kOpenedHint));
  if (!picture.incomplete && !picture.notice.empty()) {
    // A photo that opened with something to know (a colour profile that could not be used).
    QString notice = fromStd(picture.notice);
    notice[0] = notice[0].toUpper();
    setHint(notice + QLatin1Char('.'));
  }
  templatePreviewFlag_ = false;
  modifiedFlag_ = false;
  // The mode step for "Редактирование": the Decor tabs follow the mode; no pending layer is left
  // at this point and layer 0 is already committed.
  mode_ = kModeEditing;
  decorTab_ = kModeEditing;
  emit modeChanged(mode_);
  emit photoOpened();
  emit changed();
  return result;
}

void Studio::prepareHistoryStorage() {
  // The first command after an opening saves the photo into UndoImage and fills a new picture of
  // its size. Their blocks come from the memory the program keeps; what it lacks is mapped on
  // another core while the user looks at the photo, so that command does not pay for fresh memory
  // (its page faults cost more than the copies). The mapping starts once the opened photo is on
  // screen, not to slow its display.
  storagePreparation_.reset();
  redoImage_ = Bitmap();  // unreadable until an Undo fills it again
  const Bitmap& photo = image_.photo().bitmap;
  if (undoImage_.width() != photo.width() || undoImage_.height() != photo.height()) {
    undoImage_ = Bitmap();  // its block goes back to the pool before the new one is taken
    undoImage_ = Bitmap::uninitialized(photo.width(), photo.height());
  }
  // Without an event loop (a command-line run) no one waits between commands: nothing to prepare.
  if (QCoreApplication::instance() == nullptr) return;
  QTimer::singleShot(kStoragePreparationDelayMs, this, [this] {
    storagePreparation_.reset();
    const Bitmap& shown = image_.photo().bitmap;
    storagePreparation_ = std::make_unique<SideTask>(
        [undo = undoImage_.pageSpan(), width = shown.width(), height = shown.height()] {
          Bitmap::mapPages(undo);
          Bitmap::prepareBlocks(width, height, 1);
        });
  });
}

OpenResult Studio::openPhoto(const QString& path) { return loadPhoto(path, true); }

OpenResult Studio::openSelectedRecent() {
  if (recentSelection_ < 0 || recentSelection_ >= recentStrip_.size()) return {};
  return loadPhoto(recentStrip_.at(recentSelection_), false);
}

void Studio::selectRecent(int index) {
  if (index < -1 || index >= recentStrip_.size()) return;
  recentSelection_ = index;
  emit recentStripChanged();
}

void Studio::setRecentList(const QStringList& list) {
  recentList_ = list;
  emit changed();
}

void Studio::addRecentFile(const QString& name) {
  if (name.isEmpty() || recentList_.contains(name, Qt::CaseSensitive)) return;
  recentList_.prepend(name);
  // A longer list read from an old file is trimmed to the program's limit here as well.
  while (recentList_.size() > kRecentMax) recentList_.removeLast();
}

void Studio::readRecentList() {
  if (configDir_.isEmpty()) return;
  setRecentList(readTextLines(QDir(configDir_).filePath(QString::fromUtf8(kRecentFileName))));
}

SaveResult Studio::writeRecentList() const {
  SaveResult result;
  if (configDir_.isEmpty()) {
    result.message = QStringLiteral("не задана папка настроек");
    return result;
  }
  result.ok = writeTextLines(QDir(configDir_).filePath(QString::fromUtf8(kRecentFileName)), recentList_,
                             &result.message);
  return result;
}

// ---- view

void Studio::setZoom(double percent) {
  fitted_ = false;
  zoom_ = percent;
  emit zoomChanged(percent);
}

void Studio::setViewSize(QSize client, QSize outer) {
  viewClient_ = client;
  viewOuter_ = outer;
}

void Studio::fitToWindow(QSize client, QSize outer) {
  setViewSize(client, outer);
  fitToWindow();
}

void Studio::fitToWindow() {
  const Bitmap& photo = image_.photo().bitmap;
  const int w = photo.width(), h = photo.height();
  if (w <= 0 || h <= 0 || (w <= viewClient_.width() && h <= viewClient_.height())) {
    setZoom(100.0);
    fitted_ = true;
    return;
  }
  if (viewOuter_.isEmpty()) {  // a view not laid out yet has no size to fit to
    setZoom(100.0);
    fitted_ = true;
    return;
  }
  const double fit = std::min(viewOuter_.height() * 100.0 / h, viewOuter_.width() * 100.0 / w);
  // Below 2 % the one-percent margin would leave no zoom at all (or a negative one) on a huge photo
  // in a tiny view; half the fit keeps the picture visible there.
  setZoom(fit >= 2.0 ? fit - 1.0 : fit / 2);
  fitted_ = true;
}

QString Studio::sizeText() const {
  const Bitmap& photo = image_.photo().bitmap;
  return QStringLiteral("%1 x %2").arg(photo.width()).arg(photo.height());
}

QString Studio::zoomText() const { return QStringLiteral("Масштаб: %1%").arg(roundEven(zoom_)); }

bool Studio::pictureCommandsEnabled() const { return image_.current().bitmap.width() > 2; }

// ---- Edit preview

void Studio::refreshEditPreview() {
  const Bitmap& current = image_.current().bitmap;
  if (current.empty()) {
    editPreviewReference_ = Bitmap();
  } else {
    const int height = std::max(
        1, roundEvenInt(static_cast<double>(current.height()) * kEditPreviewWidth / current.width()));
    editPreviewReference_ = Resample(current, kEditPreviewWidth, height, ResampleFilter::Bilinear);
    editPreviewReference_.dropAlpha();
  }
  emit editPreviewChanged();
}

// ---- file output

SaveResult Studio::saveCurrentLayer(const QString& path) {
  SaveResult result;
  try {
    writePicture(image_.current().bitmap, toPath(path));
  } catch (const ImagingError& e) {
    result.message = fromStd(e.what());
    return result;
  }
  result.ok = true;
  modifiedFlag_ = false;
  emit changed();
  return result;
}

SaveResult Studio::saveView(const QString& path) const {
  SaveResult result;
  try {
    writePicture(image_.flattened(), toPath(path));
  } catch (const ImagingError& e) {
    result.message = fromStd(e.what());
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace virmeya

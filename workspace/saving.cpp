// The saving model: the save command, quick export, the JPEG optimisation estimate, the close question,
// and the pictures handed to the clipboard and the printer.
#include "workspace/saving.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <string>
#include <utility>

#include "imaging/errors.h"
#include "imaging/ops/geometry.h"
#include "imaging/pixel.h"
#include "workspace/paths.h"
#include "workspace/studio.h"

namespace virmeya {

namespace {

// The formats we write, the first seven in the order the dialog has always listed them.
constexpr std::array<SaveFileType, 11> kSaveFileTypes{{
    {"TIFF", "Изображение TIFF", "tif tiff", PictureFormat::Tiff},
    {"GIF", "Изображение GIF", "gif", PictureFormat::Gif},
    {"JPEG", "Изображение JPEG", "jpg jpeg jpe jfif", PictureFormat::Jpeg},
    {"PCX", "Изображение PCX", "pcx", PictureFormat::Pcx},
    {"BMP", "Точечный рисунок BMP", "bmp dib", PictureFormat::Bmp},
    {"ICO", "Значок Windows", "ico", PictureFormat::Ico},
    {"PNG", "Изображение PNG", "png", PictureFormat::Png},
    {"CUR", "Курсор Windows", "cur", PictureFormat::Cur},
    {"TGA", "Изображение Targa", "tga", PictureFormat::Tga},
    {"PNM", "Изображение PNM", "ppm pnm", PictureFormat::Pnm},
    {"WEBP", "Изображение WebP", "webp", PictureFormat::Webp},
}};

// Pictures have no resolution of their own; the screen's 96 pixels per inch gives them a paper size.
constexpr double kPictureDotsPerInch = 96.0;
// The PDF is drawn at 300 dots per inch on A4 with 10 mm margins on every side.
constexpr double kPdfDotsPerInch = 300.0;
constexpr double kPdfMarginMillimetres = 10.0;

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::filesystem::path toPath(const QString& s) { return std::filesystem::path(s.toStdU16String()); }

// The codecs word their errors for the middle of a sentence; a message box starts with a capital.
QString sentence(const std::string& message) {
  QString text = fromStd(message);
  // Only the first character is raised; the rest of the message keeps its case.
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

QStringList extensionsOf(const SaveFileType& type) {
  // The extensions are a space-separated list; the first entry is the one appended to a name typed
  // without an extension.
  return QString::fromLatin1(type.extensions).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool hasWritableExtension(const QString& name) {
  // Only the part after the last dot counts, lowercased. So "a.JPG" is writable, while "notes.txt"
  // and "photo" are not.
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix.isEmpty()) return false;
  for (const SaveFileType& type : kSaveFileTypes) {
    if (extensionsOf(type).contains(suffix)) return true;
  }
  return false;
}

SaveOutcome failed(const QString& fileName, const QString& message) {
  SaveOutcome outcome;
  outcome.status = SaveOutcome::Status::Failed;
  outcome.fileName = fileName;
  outcome.message = message;
  return outcome;
}

SaveOutcome writeBitmap(const Bitmap& bitmap, const QString& fileName, const WriteOptions& options) {
  // Imaging errors and lack of memory become a Failed outcome with a message for the box. Any
  // other exception leaves this function.
  try {
    writePicture(bitmap, toPath(fileName), options);
  } catch (const ImagingError& e) {
    return failed(fileName, sentence(e.what()));
  } catch (const std::bad_alloc&) {
    return failed(fileName, QStringLiteral("Не удалось записать «%1»: недостаточно памяти").arg(fileName));
  }
  SaveOutcome outcome;
  outcome.status = SaveOutcome::Status::Saved;
  outcome.fileName = fileName;
  return outcome;
}

// An empty picture, or one whose height at the thumbnail width would exceed kThumbnailMaxHeight,
// gets no thumbnail. The height is at least one pixel, so a very wide picture still gets one.
Bitmap thumbnailOf(const Bitmap& picture) {
  if (picture.empty()) return {};
  const double exact = static_cast<double>(picture.height()) * kThumbnailWidth / picture.width();
  if (exact > kThumbnailMaxHeight) return {};
  const int height = std::max(1, roundEvenInt(exact));
  return Resample(picture, kThumbnailWidth, height, ResampleFilter::Bilinear);
}

}  // namespace

// ---- the type list

int saveTypeCount() { return static_cast<int>(kSaveFileTypes.size()); }

const SaveFileType& saveFileType(int index) {
  // Indices are 1-based in the table's order. Anything outside 1 … 11 falls back to kSaveTypeJpeg.
  if (index < 1 || index > saveTypeCount()) index = kSaveTypeJpeg;
  return kSaveFileTypes[static_cast<std::size_t>(index - 1)];
}

QString saveTypeFilter(int index) {
  // Index 3 gives "Изображение JPEG (*.jpg *.jpeg *.jpe *.jfif)".
  const SaveFileType& type = saveFileType(index);
  QStringList patterns;
  for (const QString& ext : extensionsOf(type)) patterns << QStringLiteral("*.") + ext;
  return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(type.description), patterns.join(QLatin1Char(' ')));
}

QStringList saveTypeFilters() {
  QStringList filters;
  for (int i = 1; i <= saveTypeCount(); ++i) filters << saveTypeFilter(i);
  return filters;
}

int saveTypeForFilter(const QString& filter) {
  // Only the exact text of a filter matches; anything else gives 0, which names no type.
  for (int i = 1; i <= saveTypeCount(); ++i) {
    if (saveTypeFilter(i) == filter) return i;
  }
  return 0;
}

// The word matches a type's name or any of its extensions, case-insensitively. So "JPE" and "jpeg"
// both give 3, and an unknown word gives 0.
int saveTypeForWord(const QString& word) {
  const QString key = word.toLower();
  for (int i = 1; i <= saveTypeCount(); ++i) {
    const SaveFileType& type = saveFileType(i);
    if (key == QString::fromLatin1(type.name).toLower() || extensionsOf(type).contains(key)) return i;
  }
  return 0;
}

QString nameWithTypeExtension(const QString& name, int typeIndex) {
  // A dot inside a name ("Отпуск 2024.12") is no extension we could write by; the chosen type then
  // decides, as when no extension was typed at all.
  if (name.isEmpty() || hasWritableExtension(name)) return name;
  // The type's first extension is appended: "photo" with type 7 becomes "photo.png". A name
  // already ending in a writable extension, such as "photo.BMP", is kept as typed, whatever type
  // is chosen.
  return name + QLatin1Char('.') + extensionsOf(saveFileType(typeIndex)).constFirst();
}

// ---- size texts and the optimisation dialog's suffix rule

QString sourceSizeText(int width, int height) {
  // The source size is counted as three bytes per pixel. For example, 1024 × 768 gives 2359296 /
  // 1024 = 2304 Kb.
  const double kb = static_cast<double>(width) * height * 3.0 / 1024.0;
  return QStringLiteral("Размер %1 Kb").arg(roundEven(kb));
}

QString destSizeText(std::size_t bytes, int quality) {
  // For example, 51200 bytes at quality 80 reads "Размер 50 Kb при качестве 80%".
  const double kb = static_cast<double>(bytes) / 1024.0;
  return QStringLiteral("Размер %1 Kb при качестве %2%").arg(roundEven(kb)).arg(quality);
}

QString nameWithJpegSuffix(const QString& name) {
  // The suffix check ignores case, so "a.JPEG" is kept. "a.png" becomes "a.png.jpg".
  if (name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
      name.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive)) {
    return name;
  }
  return name + QLatin1String(".jpg");
}

// ---- clipboard and printing

QImage pictureImage(const Bitmap& bitmap) {
  if (bitmap.empty()) return {};
  // The QImage only wraps the bitmap's rows and owns no memory, so the plain case returns a copy
  // that outlives the bitmap.
  const QImage rows(bitmap.data(), bitmap.width(), bitmap.height(), static_cast<qsizetype>(bitmap.stride()),
                    QImage::Format_BGR888);
  if (!bitmap.hasAlpha()) return rows.copy();
  // The converted image has its own pixels. Each pixel's top byte is then replaced by the bitmap's
  // alpha, kept unpremultiplied as Format_ARGB32 expects.
  QImage image = rows.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < bitmap.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const std::uint8_t* alpha = bitmap.alphaRow(y);
    for (int x = 0; x < bitmap.width(); ++x) line[x] = (line[x] & 0x00ffffffu) | (QRgb{alpha[x]} << 24);
  }
  return image;
}

QMimeData* clipboardData(const Bitmap& bitmap) {
  // The data is allocated here and returned to the caller, which becomes responsible for it.
  auto* data = new QMimeData;
  data->setImageData(pictureImage(bitmap));
  return data;
}

QRectF pictureRectOnPage(QSize picture, const QRectF& page, double dotsPerInch) {
  if (picture.isEmpty() || page.isEmpty()) return {};
  // The picture is measured at 96 pixels per inch in the page's dots. At 300 dpi the unit is
  // 3.125, so a 960 × 640 picture is 3000 × 2000 dots.
  const double unit = dotsPerInch / kPictureDotsPerInch;
  const double width = picture.width() * unit;
  const double height = picture.height() * unit;
  // The scale is capped at 1, so a picture is shrunk to fit the page but never enlarged. It is
  // then centred in the page rectangle.
  const double scale = std::min({1.0, page.width() / width, page.height() / height});
  const QSizeF size(width * scale, height * scale);
  return QRectF(page.x() + (page.width() - size.width()) / 2, page.y() + (page.height() - size.height()) / 2,
                size.width(), size.height());
}

void paintPictureOnPage(QPainter& painter, const QImage& picture, const QRectF& page, double dotsPerInch) {
  const QRectF target = pictureRectOnPage(picture.size(), page, dotsPerInch);
  if (target.isEmpty()) return;
  // The painter's state is saved and restored around the drawing, so the smoothing hint does not
  // outlast this picture.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture);
  painter.restore();
}

// ---- the model

Saving::Saving(Studio& studio) : QObject(&studio), studio_(studio) {}

Saving::~Saving() = default;

Saving& Saving::of(Studio& studio) {
  // One Saving per studio: the first call creates it as a direct child of the studio, and later
  // calls find that child.
  if (auto* existing = studio.findChild<Saving*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  return *new Saving(studio);
}

void Saving::setSaveType(int index) {
  // Indices out of range and the current type are ignored, so saveTypeChanged fires only on a real
  // change.
  if (index < 1 || index > saveTypeCount() || index == saveType_) return;
  saveType_ = index;
  emit saveTypeChanged(index);
}

void Saving::setJpegQualityValue(int value) { jComp_ = std::clamp(value, kJCompMin, kJCompMax); }

void Saving::setJpegFileOptions(int smoothing, bool optimize) {
  fileParameters_.jpeg.smoothing = std::clamp(smoothing, 0, 100);
  fileParameters_.jpeg.optimize = optimize;
}

SaveOutcome Saving::save(const SaveDialogOutcome& dialog, const QualityDialog& askQuality) {
  // A dialog that was not accepted returns a default outcome and changes nothing, not even the
  // type.
  if (!dialog.accepted()) return {};
  setSaveType(dialog.typeIndex);
  const QString fileName = nameWithTypeExtension(dialog.fileName, saveType_);
  // The current layer is written, and its thumbnail is remade on every save.
  const Bitmap& picture = std::as_const(studio_).image().current().bitmap;
  fileParameters_.thumbnail = thumbnailOf(picture);
  // The quality question is asked for both lossy types; one value serves them.
  if (saveType_ == kSaveTypeJpeg || saveType_ == kSaveTypeWebp) {
    // The question gets the last quality and its answer is clamped to kJCompMin … kJCompMax.
    // Without a question, the stored value is used.
    if (askQuality) setJpegQualityValue(askQuality(jComp_));
    fileParameters_.jpeg.quality = jComp_;
  }
  WriteOptions options;
  options.jpeg = fileParameters_.jpeg;
  options.webp.quality = jComp_;
  options.thumbnail = &fileParameters_.thumbnail;
  options.metadata = &studio_.photoMetadata();
  options.dropGps = dialog.dropGps;
  SaveOutcome outcome = writeBitmap(picture, fileName, options);
  // The modified flag is cleared only when the file was written.
  if (outcome.saved()) studio_.setModifiedFlag(false);
  return outcome;
}

void Saving::preselectQuickExport(int item) {
  if (item < 0 || item >= static_cast<int>(kQuickExportItems.size())) return;
  setSaveType(kQuickExportItems[static_cast<std::size_t>(item)].typeIndex);
}

bool Saving::closeQuery(const std::function<CloseAnswer()>& ask, const std::function<SaveOutcome()>& saveCommand) {
  // An unmodified studio closes without asking. With Yes, it closes only if the save reports
  // success.
  if (!studio_.modifiedFlag()) return true;
  switch (ask()) {
    case CloseAnswer::Cancel: return false;
    case CloseAnswer::No: return true;
    case CloseAnswer::Yes: return saveCommand().saved();
  }
  return false;
}

QString Saving::tempJpegPath() const {
  // The studio's own config folder is used when it has one; otherwise the global configDir().
  const QString dir = studio_.configDir().isEmpty() ? configDir() : studio_.configDir();
  return QDir(dir).filePath(QString::fromLatin1(kTempJpegName));
}

JpegEstimate Saving::estimateJpeg() const {
  JpegEstimate estimate;
  // The estimate encodes layer 0 with the optimisation dialog's values, not the current layer.
  const Bitmap& source = std::as_const(studio_).image().layer(0).bitmap;
  const JpegOptions options = optimizeValues_.options();
  estimate.quality = options.quality;
  std::vector<std::uint8_t> buffer;
  try {
    // The size shown is the file's, with the metadata it keeps.
    WriteOptions write;
    write.jpeg = options;
    write.metadata = &studio_.photoMetadata();
    buffer = encodePicture(source, PictureFormat::Jpeg, write);
  } catch (const ImagingError& e) {
    estimate.tempMessage = sentence(e.what());
    // When encoding fails, only the quality and the message are filled in; there are no bytes and
    // no decoded view.
    return estimate;
  }
  estimate.bytes = buffer.size();
  estimate.text = destSizeText(buffer.size(), options.quality);

  // The right view shows what a decoder makes of the file; when temp.jpg cannot be written the same
  // bytes are decoded from memory so the view still tells the truth.
  const QString tempPath = tempJpegPath();
  QDir().mkpath(QFileInfo(tempPath).absolutePath());
  // QSaveFile writes to a temporary file and replaces temp.jpg only on commit, so a failed write
  // leaves the old file intact.
  QSaveFile file(tempPath);
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.write(reinterpret_cast<const char*>(buffer.data()),
                                  static_cast<qint64>(buffer.size())) == static_cast<qint64>(buffer.size()) &&
                       file.commit();
  try {
    if (written) {
      estimate.tempFile = tempPath;
      estimate.decoded = readPicture(toPath(tempPath)).bitmap;
    } else {
      estimate.tempMessage = QStringLiteral("Не удалось записать «%1»: %2").arg(tempPath, file.errorString());
      estimate.decoded = decodePicture(buffer.data(), buffer.size()).bitmap;
    }
  } catch (const ImagingError& e) {
    estimate.tempMessage = sentence(e.what());
    estimate.decoded = decodePicture(buffer.data(), buffer.size()).bitmap;
  }
  return estimate;
}

SaveOutcome Saving::saveOptimizedJpeg(const QString& chosenName) const {
  // An empty name means the dialog was dismissed: a default outcome, and nothing is written.
  if (chosenName.isEmpty()) return {};
  WriteOptions options;
  options.jpeg = optimizeValues_.options();
  options.metadata = &studio_.photoMetadata();
  return writeBitmap(std::as_const(studio_).image().layer(0).bitmap, nameWithJpegSuffix(chosenName), options);
}

JpegFitOutcome Saving::fitJpegUnder(int kilobytes) {
  setMaxKilobytes(kilobytes);
  const Bitmap& source = std::as_const(studio_).image().layer(0).bitmap;
  WriteOptions write;
  write.jpeg = optimizeValues_.options();
  write.metadata = &studio_.photoMetadata();
  JpegFitOutcome outcome;
  JpegFit fit;
  try {
    // The limit is in bytes, taken from maxKb_ as stored by setMaxKilobytes. The encoder is called
    // with each quality that fitJpegSize tries.
    fit = fitJpegSize(static_cast<std::size_t>(maxKb_) * 1024, [&](int quality) {
      write.jpeg.quality = quality;
      return encodePicture(source, PictureFormat::Jpeg, write);
    });
  } catch (const ImagingError& e) {
    outcome.message = sentence(e.what());
    return outcome;
  }
  outcome.fits = fit.fits;
  outcome.quality = fit.quality;
  outcome.bytes = fit.file.size();
  if (fit.fits) {
    // Only a fitting quality is stored as the dialog's compression; a failed fit leaves the
    // earlier value.
    optimizeValues_.compress = fit.quality;
    outcome.message = destSizeText(fit.file.size(), fit.quality);
  } else {
    // The size is rounded up to whole kilobytes. For example, 150001 bytes gives (150001 + 1023) /
    // 1024 = 147.
    outcome.message = QStringLiteral("Даже при качестве %1% файл занимает %2 КБ — больше %3 КБ")
                          .arg(kJpegFitMinQuality)
                          .arg((fit.file.size() + 1023) / 1024)
                          .arg(maxKb_);
  }
  return outcome;
}

SaveOutcome Saving::printToPdf(const QString& path) const {
  const QImage picture = pictureImage(std::as_const(studio_).image().current().bitmap);
  // An empty current layer gives a failure before any file is opened.
  if (picture.isNull()) return failed(path, QStringLiteral("Нет изображения для печати"));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return failed(path, QStringLiteral("Не удалось записать «%1»: %2").arg(path, file.errorString()));
  }
  {
    QPdfWriter writer(&file);
    writer.setTitle(QString::fromUtf8(kPrintJobName));
    writer.setCreator(QString::fromUtf8(kPrintJobName));
    writer.setResolution(static_cast<int>(kPdfDotsPerInch));
    // A picture wider than tall gets a landscape page; a square or tall one gets portrait.
    const auto orientation =
        picture.width() > picture.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation,
                                     QMarginsF(kPdfMarginMillimetres, kPdfMarginMillimetres,
                                               kPdfMarginMillimetres, kPdfMarginMillimetres),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) {
      // The file is abandoned so that a failed start leaves no partial PDF behind.
      file.cancelWriting();
      return failed(path, QStringLiteral("Не удалось начать печать в «%1»").arg(path));
    }
    // The page rectangle is the writer's printable area in dots at 300 dpi; the picture is sized
    // and centred within it.
    paintPictureOnPage(painter, picture, QRectF(0, 0, writer.width(), writer.height()), kPdfDotsPerInch);
    painter.end();
  }
  // The writer and the painter have gone out of scope before this point, so nothing writes to the
  // file after it is committed.
  if (!file.commit()) {
    return failed(path, QStringLiteral("Не удалось записать «%1»: %2").arg(path, file.errorString()));
  }
  SaveOutcome outcome;
  outcome.status = SaveOutcome::Status::Saved;
  outcome.fileName = path;
  return outcome;
}

}  // namespace virmeya

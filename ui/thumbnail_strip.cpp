// ThumbnailStrip: layout, painting, selection, and decoding of file thumbnails on a thread pool.
#include "ui/thumbnail_strip.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QToolTip>

#include <algorithm>
#include <exception>

#include "imaging/bitmap.h"
#include "imaging/codecs/codecs.h"
#include "imaging/reduced_layers.h"

namespace virmeya {

namespace {

// Drawing colours: the red selection frame, the optional black frame around each thumbnail, and
// the fill and lines of the card drawn for an unreadable file.
const QColor kSelectionColour(255, 0, 0);
const QColor kThumbnailFrameColour(0, 0, 0);
const QColor kPlaceholderFill(236, 236, 236);
const QColor kPlaceholderLine(176, 176, 176);

// Thumbnails already made, so that refilling a strip with the same files costs nothing. Used on the
// user-interface thread only; the key holds the file's time and size, so a changed file is redone.
struct ThumbKey {
  // The absolute path from keyFor, so the same file reached through different relative names hits
  // the same entry.
  QString path;
  // Part of the key, so a thumbnail made for one cell size is never served for another.
  QSize cell;
  // keyFor sets the time to -1 for a missing file, so such a key never matches one made while the
  // file existed.
  qint64 modified = 0, size = 0;
  // The defaulted comparison checks all five fields, the same ones qHash mixes, as QHash needs for
  // equal keys.
  bool operator==(const ThumbKey&) const = default;
};
// Found by argument-dependent lookup when QHash<ThumbKey, …> hashes a key.
size_t qHash(const ThumbKey& k, size_t seed = 0) { return qHashMulti(seed, k.path, k.cell.width(), k.cell.height(), k.modified, k.size); }

// A function-local static: made on first use and shared by every strip in the process.
QHash<ThumbKey, QImage>& thumbCache() {
  static QHash<ThumbKey, QImage> cache;
  return cache;
}
// The cache never holds more than this many thumbnails: when it is full, keepThumbnail empties it
// before inserting.
constexpr int kThumbCacheLimit = 256;

// Keeps a thumbnail; a full cache starts afresh rather than tracking what was used last.
void keepThumbnail(const ThumbKey& key, const QImage& thumb) {
  auto& cache = thumbCache();
  // With 256 entries, the 257th thumbnail clears all of them and is then stored alone, leaving one
  // entry.
  if (cache.size() >= kThumbCacheLimit) cache.clear();
  cache.insert(key, thumb);
}

ThumbKey keyFor(const QString& path, QSize cell) {
  const QFileInfo info(path);
  // The time and size of the file make a changed file miss the cache.
  return {info.absoluteFilePath(), cell, info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1, info.size()};
}

// The decoded picture as a QImage: its own rows wrapped, alpha merged onto white.
QImage imageOf(const Bitmap& bitmap) {
  // This QImage constructor uses the bitmap's own rows without copying them, so an image returned
  // here is valid only while the bitmap lives; BGR888 reads three bytes per pixel in blue, green,
  // red order.
  QImage wrapped(bitmap.data(), bitmap.width(), bitmap.height(), static_cast<qsizetype>(bitmap.stride()),
                 QImage::Format_BGR888);
  if (!bitmap.hasAlpha()) return wrapped;
  // The conversion makes a separate image, so the blending below never writes into the bitmap.
  QImage out = wrapped.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::uint8_t* a = bitmap.alphaRow(y);
    auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < bitmap.width(); ++x) {
      const int w = a[x];
      // Blends a channel over white by its alpha: with c = 0, w = 255 gives 0, w = 0 gives 255,
      // and w = 128 gives 255 - 255·128/255 = 127.
      auto over = [w](int c) { return 255 - (255 - c) * w / 255; };
      p[x] = qRgb(over(qRed(p[x])), over(qGreen(p[x])), over(qBlue(p[x])));
    }
  }
  return out;
}

}  // namespace

// A null image is returned for a null picture or an empty cell; callers mark such an item
// Unreadable.
QImage thumbnailOf(const QImage& picture, QSize cell) {
  if (picture.isNull() || cell.isEmpty()) return {};
  QImage opaque = picture;
  if (picture.hasAlphaChannel()) {
    // Drawing onto a white RGB32 image merges any transparency onto white.
    opaque = QImage(picture.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter p(&opaque);
    p.drawImage(0, 0, picture);
  }
  // A picture that already fits is kept at its own size and never enlarged.
  if (opaque.width() <= cell.width() && opaque.height() <= cell.height())
    return opaque.convertToFormat(QImage::Format_RGB32);
  // Halve first while far above the cell: cheap and keeps the final smooth pass small.
  QImage reduced = opaque;
  // Example: 4000×3000 into a 90×80 cell halves to 2000×1500, 1000×750, 500×375 and 250×187; at
  // 250 wide it is below 4×90 and stops, and the smooth pass gives 90×67.
  while (reduced.width() >= 4 * cell.width() && reduced.height() >= 4 * cell.height())
    reduced = reduced.scaled(reduced.width() / 2, reduced.height() / 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return reduced.scaled(cell, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

ThumbnailStrip::ThumbnailStrip(QWidget* parent) : QAbstractScrollArea(parent) {
  // No horizontal scrolling: columns() always fits as many cells as the width allows, at least
  // one.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::StyledPanel);
  setBackgroundRole(QPalette::Base);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Window, Qt::white);
  viewport()->setPalette(pal);
  viewport()->setMouseTracking(true);  // the file under the pointer is named in the hint line
  viewport()->setAutoFillBackground(true);
}

ThumbnailStrip::~ThumbnailStrip() = default;

// Thumbnails already made keep their size; pictureRect scales down a larger one, and a smaller one
// is drawn centred at its own size.
void ThumbnailStrip::setCellSize(QSize size) {
  cellSize_ = size;
  updateScrollBar();
  viewport()->update();
}

void ThumbnailStrip::setSpacing(int horizontal, int vertical) {
  spacing_ = QSize(horizontal, vertical);
  updateScrollBar();
  viewport()->update();
}

void ThumbnailStrip::setThumbnailFrame(bool shown) {
  thumbnailFrame_ = shown;
  viewport()->update();
}

void ThumbnailStrip::clear() {
  decoding_.cancel();  // jobs not yet started are dropped; running ones report to a ticket nobody holds
  items_.clear();
  // selectionChanged is emitted only when something was selected.
  if (selected_ != -1) {
    selected_ = -1;
    emit selectionChanged(-1);
  }
  updateScrollBar();
  viewport()->update();
}

int ThumbnailStrip::addFile(const QString& fileName) {
  // The new item goes at the end, so its index is the last one.
  insertFile(count(), fileName);
  return count() - 1;
}

void ThumbnailStrip::insertFile(int index, const QString& fileName) {
  // An out-of-range index is clamped: below 0 inserts at the front, beyond count() appends.
  index = std::clamp(index, 0, count());
  Item item;
  item.fileName = fileName;
  item.caption = QFileInfo(fileName).fileName();
  // Runs before the item is moved into the list: a cache hit fills it at once, and a job is tied
  // to the ticket, not to the item's address or index.
  startDecoding(item);
  items_.insert(items_.begin() + index, std::move(item));
  // Inserting at or before the selected item moves the selection with it, so the same item stays
  // selected and no signal is sent.
  if (selected_ >= index) ++selected_;
  updateScrollBar();
  viewport()->update();
}

// An item without a file name has ticket 0, so no decoding result ever matches it, and it names no
// file in the tooltip or hint line.
int ThumbnailStrip::addPicture(const QImage& picture, const QString& caption) {
  Item item;
  item.caption = caption;
  item.thumb = thumbnailOf(picture, cellSize_);
  item.state = item.thumb.isNull() ? State::Unreadable : State::Ready;
  items_.push_back(std::move(item));
  updateScrollBar();
  viewport()->update();
  return count() - 1;
}

void ThumbnailStrip::setPicture(int index, const QImage& picture) {
  if (index < 0 || index >= count()) return;
  Item& item = items_[static_cast<std::size_t>(index)];
  item.thumb = thumbnailOf(picture, cellSize_);
  item.state = item.thumb.isNull() ? State::Unreadable : State::Ready;
  item.ticket = 0;  // a decoding still running for this item no longer applies
  // Only this cell is repainted, widened by the selection frame so that a red frame around it is
  // redrawn too.
  viewport()->update(cellRect(index).adjusted(-kSelectionFrame, -kSelectionFrame, kSelectionFrame, kSelectionFrame));
}

int ThumbnailStrip::addPicture(const Bitmap& picture, const QString& caption) {
  // An empty bitmap gives a null image and so an Unreadable placeholder.
  if (picture.empty()) return addPicture(QImage(), caption);
  return addPicture(imageOf(picture), caption);
}

void ThumbnailStrip::rememberThumbnail(const QString& fileName, const Bitmap& picture) {
  if (picture.empty()) return;
  // A photo of many megapixels is first reduced by block means on every core, to no less than twice
  // the cell, so the smooth pass that follows works on a few hundred pixels, not on the whole photo.
  int factor = 1;
  // Example: 4000×3000 with a 90×80 cell doubles factor to 2, 4, 8 and 16; at 32, 4000/64 = 62 is
  // below 180 and the loop stops, so the photo is reduced sixteen times, to about 250×187.
  while (picture.width() / (2 * factor) >= 2 * cellSize_.width() &&
         picture.height() / (2 * factor) >= 2 * cellSize_.height())
    factor *= 2;
  if (factor > 1) {
    // Stored under the same key startDecoding builds for this file at the current cell size; after
    // the cell size changes, the entry no longer matches.
    keepThumbnail(keyFor(fileName, cellSize_), thumbnailOf(imageOf(reduceBitmap(picture, factor)), cellSize_));
    return;
  }
  keepThumbnail(keyFor(fileName, cellSize_), thumbnailOf(imageOf(picture), cellSize_));
}

void ThumbnailStrip::startDecoding(Item& item) {
  // A cache hit needs no ticket and no job; the item is Ready or, for a remembered failure,
  // Unreadable.
  const ThumbKey key = keyFor(item.fileName, cellSize_);
  if (auto it = thumbCache().constFind(key); it != thumbCache().constEnd()) {
    item.thumb = *it;
    item.state = it->isNull() ? State::Unreadable : State::Ready;
    return;
  }
  // Tickets start at 1 and only grow, so 0, the value of an item without a job, never matches a
  // result.
  item.ticket = nextTicket_++;
  item.state = State::Decoding;
  const quint64 ticket = item.ticket;
  // The job gets copies of the path, ticket and cell; it never reads items_, which the
  // user-interface thread may change while it runs.
  const QString path = item.fileName;
  const QSize cell = cellSize_;
  decoding_.run([this, ticket, path, cell] {
    QImage thumb;
    bool ok = false;
    try {
      // Runs on a pool thread; any std::exception from reading or reducing leaves ok false.
      const DecodedPicture decoded = readPicture(path.toStdString());
      thumb = thumbnailOf(imageOf(decoded.bitmap), cell);
      ok = !thumb.isNull();
    } catch (const std::exception&) {
      ok = false;  // drawn as a placeholder that keeps the item's place
    }
    // The result is posted to the strip's thread, so decoded() reads and writes items_ only there.
    QMetaObject::invokeMethod(this, [this, ticket, thumb, ok] { decoded(ticket, thumb, ok); }, Qt::QueuedConnection);
  });
}

void ThumbnailStrip::decoded(quint64 ticket, const QImage& thumb, bool ok) {
  for (int i = 0; i < count(); ++i) {
    Item& item = items_[static_cast<std::size_t>(i)];
    // Matched by ticket, not index, since items may have been inserted or removed meanwhile; an
    // item emptied by clear() or given a picture by setPicture() no longer matches and the result
    // is dropped.
    if (item.ticket != ticket || item.state != State::Decoding) continue;
    item.thumb = ok ? thumb : QImage();
    item.state = ok ? State::Ready : State::Unreadable;
    // Failures are cached too, as a null image, so an unchanged unreadable file is shown as a
    // placeholder without being decoded again.
    keepThumbnail(keyFor(item.fileName, cellSize_), item.thumb);
    viewport()->update(cellRect(i).adjusted(-kSelectionFrame, -kSelectionFrame, kSelectionFrame, kSelectionFrame));
    // The index is the item's position now, not when its decoding started.
    emit thumbnailReady(i);
    return;
  }
}

QString ThumbnailStrip::fileName(int index) const {
  return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)].fileName : QString();
}

QImage ThumbnailStrip::thumbnail(int index) const {
  return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)].thumb : QImage();
}

// True for Ready and for Unreadable items; false only while decoding or out of range.
bool ThumbnailStrip::isReady(int index) const {
  return index >= 0 && index < count() && items_[static_cast<std::size_t>(index)].state != State::Decoding;
}

bool ThumbnailStrip::isUnreadable(int index) const {
  return index >= 0 && index < count() && items_[static_cast<std::size_t>(index)].state == State::Unreadable;
}

int ThumbnailStrip::pendingCount() const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                        [](const Item& i) { return i.state == State::Decoding; }));
}

void ThumbnailStrip::setSelectedIndex(int index) {
  // -1 is accepted to clear; selecting the item already selected does nothing and sends no signal.
  if (index < -1 || index >= count() || index == selected_) return;
  const int old = selected_;
  selected_ = index;
  const int m = kSelectionFrame;
  if (old >= 0) viewport()->update(cellRect(old).adjusted(-m, -m, m, m));
  if (index >= 0) {
    viewport()->update(cellRect(index).adjusted(-m, -m, m, m));
    const QRect r = cellRect(index);
    // Scrolls just enough to show the whole cell with one spacing to spare: a cell at top -30 with
    // spacing 6 lowers the scroll value by 36.
    if (r.top() < 0) verticalScrollBar()->setValue(verticalScrollBar()->value() + r.top() - spacing_.height());
    else if (r.bottom() > viewport()->height())
      verticalScrollBar()->setValue(verticalScrollBar()->value() + r.bottom() - viewport()->height() + spacing_.height());
  }
  emit selectionChanged(index);
}

// Example: a 400-pixel viewport with 90-pixel cells and spacing 6 gives (400 - 6) / 96 = 4
// columns; a narrower one still gets 1.
int ThumbnailStrip::columns() const {
  const int step = cellSize_.width() + spacing_.width();
  return std::max(1, (viewport()->width() - spacing_.width()) / std::max(1, step));
}

// Row-major order; y subtracts the scroll value, giving viewport coordinates. With 4 columns,
// index 5 is row 1, column 1: x = 6 + 96 = 102, y = 6 + 86 = 92 before scrolling.
QRect ThumbnailStrip::cellRect(int index) const {
  const int cols = columns();
  const int row = index / cols, col = index % cols;
  const int x = spacing_.width() + col * (cellSize_.width() + spacing_.width());
  const int y = spacing_.height() + row * (cellSize_.height() + spacing_.height()) - verticalScrollBar()->value();
  return {x, y, cellSize_.width(), cellSize_.height()};
}

// A linear scan; a point in a gap between cells gives -1.
int ThumbnailStrip::indexAt(QPoint pos) const {
  for (int i = 0; i < count(); ++i)
    if (cellRect(i).contains(pos)) return i;
  return -1;
}

void ThumbnailStrip::updateScrollBar() {
  const int cols = columns();
  // Rounds up: 9 items in 4 columns need 3 rows, a content height of 6 + 3·86 = 264.
  const int rows = (count() + cols - 1) / cols;
  const int height = spacing_.height() + rows * (cellSize_.height() + spacing_.height());
  // The range is 0 when everything fits, so the bar hides under the as-needed policy.
  verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  // An arrow step is about half a cell: 80 / 2 + 1 = 41 pixels.
  verticalScrollBar()->setSingleStep(cellSize_.height() / 2 + 1);
}

void ThumbnailStrip::setCaptionsShown(bool shown) {
  captionsShown_ = shown;
  viewport()->update();
}

// The line is the font height plus 4 pixels of room.
int ThumbnailStrip::captionHeight() const { return captionsShown_ ? fontMetrics().height() + 4 : 0; }

QRect ThumbnailStrip::pictureRect(int index) const {
  // The caption line at the bottom of the cell is kept out of the picture's area.
  const QRect cell = cellRect(index).adjusted(0, 0, 0, -captionHeight());
  const Item& item = items_[static_cast<std::size_t>(index)];
  // Items still decoding or unreadable use the whole area above the caption.
  if (item.state != State::Ready || item.thumb.isNull()) return cell;
  // Where cells are close together the picture keeps clear of the cell's edge, so that the red frame
  // around it never reaches a neighbour: between two frames there is always a white line.
  auto inset = [](int gap) { return std::max(0, (2 * kSelectionFrame + 1 - gap + 1) / 2); };
  const QRect room = cell.adjusted(inset(spacing_.width()), inset(spacing_.height()), -inset(spacing_.width()),
                                   -inset(spacing_.height()));
  QSize size = item.thumb.size();
  // Only shrinks, keeping the aspect ratio; a smaller thumbnail keeps its own size.
  if (size.width() > room.width() || size.height() > room.height()) size.scale(room.size(), Qt::KeepAspectRatio);
  // At least one pixel each way, so a very thin picture still has a rectangle to frame.
  size = size.expandedTo(QSize(1, 1));
  // Centred in the cell, not in the inset room.
  return {QPoint(cell.left() + (cell.width() - size.width()) / 2, cell.top() + (cell.height() - size.height()) / 2),
          size};
}

void ThumbnailStrip::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  // The whole dirty area is repainted white before cells are drawn over it.
  painter.fillRect(event->rect(), Qt::white);
  const int m = kSelectionFrame;
  for (int i = 0; i < count(); ++i) {
    const QRect cell = cellRect(i);
    // Cells whose frame area misses the dirty rectangle are skipped.
    if (!cell.adjusted(-m, -m, m, m).intersects(event->rect())) continue;
    const Item& item = items_[static_cast<std::size_t>(i)];
    const QRect picture = pictureRect(i);
    if (item.state == State::Ready && !item.thumb.isNull()) {
      // At its own size the thumbnail is copied unscaled; otherwise it is scaled smoothly, as
      // after the cell size was reduced.
      if (picture.size() == item.thumb.size()) {
        painter.drawImage(picture.topLeft(), item.thumb);
      } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(picture, item.thumb);
      }
      if (thumbnailFrame_) {
        // Outside the picture, so no thumbnail pixel is covered; the red selection frame, drawn
        // later, covers it on the selected one.
        const int f = kThumbnailFrame;
        const QRect outer = picture.adjusted(-f, -f, f, f);
        // The top and bottom strips span the outer width, corners included; the side strips cover
        // only the picture's height, so no pixel is painted twice.
        painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), f), kThumbnailFrameColour);
        painter.fillRect(QRect(outer.left(), picture.bottom() + 1, outer.width(), f), kThumbnailFrameColour);
        painter.fillRect(QRect(outer.left(), picture.top(), f, picture.height()), kThumbnailFrameColour);
        painter.fillRect(QRect(picture.right() + 1, picture.top(), f, picture.height()), kThumbnailFrameColour);
      }
    } else if (item.state == State::Unreadable) {
      // A plain placeholder: a light card with a crossed-out picture sign.
      const QRect card = cell.adjusted(4, 4, -4, -4);
      // The card is inset 4 pixels from the cell, with a one-pixel outline inside its edge.
      painter.fillRect(card, kPlaceholderFill);
      painter.setPen(QPen(kPlaceholderLine, 1));
      painter.drawRect(card.adjusted(0, 0, -1, -1));
      // A 24×18 sign centred on the card, crossed corner to corner.
      const QRect sign(card.center().x() - 12, card.center().y() - 9, 24, 18);
      painter.drawRect(sign);
      painter.drawLine(sign.topLeft(), sign.bottomRight());
      painter.drawLine(sign.bottomLeft(), sign.topRight());
    } else {
      // An item still decoding shows only a faint grey block inset 8 pixels.
      painter.fillRect(cell.adjusted(8, 8, -8, -8), QColor(246, 246, 246));
    }
    if (captionsShown_ && !item.caption.isEmpty()) {
      painter.setPen(Qt::black);
      // The caption occupies the last captionHeight() pixels of the cell, the part pictureRect
      // leaves out.
      const QRect line(cell.left(), cell.bottom() + 1 - captionHeight(), cell.width(), captionHeight());
      // Cut with an ellipsis to the cell's width.
      painter.drawText(line, Qt::AlignCenter, fontMetrics().elidedText(item.caption, Qt::ElideRight, cell.width()));
    }
    if (i == selected_) {
      // 3 pixels wide, just outside the picture (a portrait thumbnail is framed, not its whole cell).
      painter.setPen(QPen(kSelectionColour, m, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      painter.setBrush(Qt::NoBrush);
      // A pen is stroked centred on its path, so growing the rectangle by half the width, 1.5
      // pixels, puts the whole 3-pixel stroke outside the picture.
      const double half = m / 2.0;
      painter.drawRect(QRectF(picture).adjusted(-half, -half, half, half));
    }
  }
}

void ThumbnailStrip::resizeEvent(QResizeEvent* event) {
  // The base class runs first so the viewport has its new size before the range is computed.
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBar();
}

// No pixels are moved: cellRect reads the scroll value, so a full repaint puts every cell in
// place.
void ThumbnailStrip::scrollContentsBy(int, int) { viewport()->update(); }

bool ThumbnailStrip::viewportEvent(QEvent* event) {
  auto fileAt = [this](QPoint pos) {
    const int index = indexAt(pos);
    return index >= 0 ? QDir::toNativeSeparators(items_[static_cast<std::size_t>(index)].fileName) : QString();
  };
  switch (event->type()) {
    case QEvent::ToolTip: {
      const auto* help = static_cast<QHelpEvent*>(event);
      const QString file = fileAt(help->pos());
      // Over a gap, or over an item without a file, any tooltip shown is hidden.
      if (file.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
      } else {
        // Passing the cell's rectangle hides the tooltip once the pointer leaves that cell.
        QToolTip::showText(help->globalPos(), file, viewport(), cellRect(indexAt(help->pos())));
      }
      return true;
    }
    case QEvent::MouseMove:
      showFileHint(fileAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
      break;
    case QEvent::Leave:
      showFileHint({});
      break;
    default: break;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void ThumbnailStrip::showFileHint(const QString& text) {
  // Moving within the same cell sends nothing.
  if (text == fileHint_) return;
  fileHint_ = text;
  // The same path a control's status tip takes: the window shows it in its hint line, and an empty
  // tip gives the line back to the window's own hint.
  QStatusTipEvent tip(text);
  QCoreApplication::sendEvent(this, &tip);
}

void ThumbnailStrip::mousePressEvent(QMouseEvent* event) {
  // Buttons other than the left one do nothing.
  if (event->button() != Qt::LeftButton) return;
  const int index = indexAt(event->position().toPoint());
  // A click on a gap keeps the current selection.
  if (index >= 0) setSelectedIndex(index);
}

// The press did the selecting; the release belongs to it.
void ThumbnailStrip::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

// The press before a double click has already selected the item, so setSelectedIndex is then a
// no-op and only activated is emitted.
void ThumbnailStrip::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int index = indexAt(event->position().toPoint());
  if (index < 0) return;
  setSelectedIndex(index);
  emit activated(index);
}

}  // namespace virmeya

// ImageView: draws the visible part of the document from pictures near screen size: the photo
// straight from its pixels, pending layers merged by the document's own rule.
#include "ui/image_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>


namespace virmeya {

namespace {

// Side of a handle square in screen pixels. handleAt also uses it to decide how close the mouse
// must be.
constexpr int kHandleSize = 7;
const QColor kLayerBoxColour(0, 128, 0);

// Whole screen pixels only, so neighbouring paints join without seams.
QRectF pixelAligned(const QRectF& r) {
  // QRect's right and bottom are inclusive, hence the −1. For example, 10.3…20.6 becomes QRect
  // 10…20, which as a QRectF is 10 wide 11 and ends at 21.
  return QRectF(QRect(QPoint(static_cast<int>(std::floor(r.left())), static_cast<int>(std::floor(r.top()))),
                      QPoint(static_cast<int>(std::ceil(r.right())) - 1, static_cast<int>(std::ceil(r.bottom())) - 1)));
}

// The photo alone, opaque and plain: its merge is the photo itself, drawn straight from its pixels.
bool photoAlone(const LayeredImage& document) {
  const Layer& photo = document.photo();
  if (!photo.visible || photo.scaled() || photo.op != BlendOp::Copy || photo.transparency < 255 ||
      photo.bitmap.hasAlpha()) {
    return false;
  }
  // Layer 0 is the photo. Any other visible layer that has pixels needs the full merge.
  for (int i = 1; i < document.layerCount(); ++i) {
    const Layer& layer = document.layer(i);
    if (layer.visible && !layer.bitmap.empty()) return false;
  }
  return true;
}

// Wraps the Bitmap's pixels without copying them. The image is valid only while that bitmap stays
// alive and unchanged, so it is drawn straight away.
QImage wrap(const Bitmap& picture) {
  return QImage(picture.data(), picture.width(), picture.height(), static_cast<qsizetype>(picture.stride()),
                QImage::Format_BGR888);
}

}  // namespace

ImageView::ImageView(QWidget* parent) : QAbstractScrollArea(parent), mouseMode_(MouseMode::Scroll) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::OpenHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Moves the dashes of the selection outline. Once the selection is empty the timer stops itself,
  // and it starts again only through setSelection or the end of a selection drag.
  ants_ = new QTimer(this);
  ants_->setInterval(kAntsIntervalMs);
  connect(ants_, &QTimer::timeout, this, [this] {
    if (selection_.isEmpty()) {
      ants_->stop();
      return;
    }
    // The dash offset cycles through 0…7.
    dashOffset_ = (dashOffset_ + 1) % 8;
    const QRect r = QRectF(documentToViewport(selection_.topLeft()),
                           documentToViewport(selection_.topLeft() + QPoint(selection_.width(), selection_.height())))
                        .toAlignedRect();
    // Repaints only a band two pixels either side of the outline, not the selection's inside.
    viewport()->update(QRegion(r.adjusted(-2, -2, 2, 2)).subtracted(QRegion(r.adjusted(2, 2, -2, -2))));
  });
}

void ImageView::setDocument(LayeredImage* document) {
  document_ = document;
  documentChanged();
}

void ImageView::documentChanged() {
  // Reduced pictures made from the old pixels are dropped. A selection that no longer fits inside
  // the photo is cleared.
  pyramids_.clear();
  if (document_ != nullptr && !selection_.isEmpty()) {
    const QRect bounds(0, 0, document_->photo().bitmap.width(), document_->photo().bitmap.height());
    if (!bounds.contains(selection_)) clearSelection();
  }
  updateScrollBars();
  viewport()->update();
}

void ImageView::setZoom(double percent) {
  setZoomAt(percent, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void ImageView::setZoomAt(double percent, QPointF viewportPos) {
  percent = std::clamp(percent, kMinZoom, kMaxZoom);
  // Clamping may give back the current zoom, for example a wheel turn at the limit. In that case
  // nothing is redrawn and viewChanged is not emitted.
  if (percent == zoom_) return;
  // Taken before zoom_ changes, so the anchor uses the old scale and origin.
  const QPointF anchor = viewportToDocument(viewportPos);
  zoom_ = percent;
  // The ranges must be updated first, because setValue clamps to the old range. At 200%, with the
  // anchor at document x 500, bounds starting at 0 and the mouse at viewport x 400, the bar goes
  // to 500·2 − 400 = 600.
  updateScrollBars();
  // Scroll so that the anchor stays under the same viewport position.
  const QRectF bounds = documentBounds();
  const double s = zoom_ / 100.0;
  horizontalScrollBar()->setValue(static_cast<int>(std::lround((anchor.x() - bounds.left()) * s - viewportPos.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::lround((anchor.y() - bounds.top()) * s - viewportPos.y())));
  viewport()->update();
  emit viewChanged();
}

void ImageView::setMouseMode(MouseMode mode) {
  mouseMode_ = mode;
  // Switching mode abandons any drag that is under way.
  dragging_ = false;
  switch (mode) {
    case MouseMode::Scroll: viewport()->setCursor(Qt::OpenHandCursor); break;
    case MouseMode::SelectRectangle: viewport()->setCursor(Qt::CrossCursor); break;
    case MouseMode::MoveLayers: viewport()->setCursor(Qt::ArrowCursor); break;
    case MouseMode::Off: viewport()->setCursor(Qt::ArrowCursor); break;
  }
  viewport()->update();
}

void ImageView::setSelection(const QRect& rect) {
  // A rectangle given with negative sizes is flipped to positive ones. selectionChanged is emitted
  // even when the rectangle is unchanged.
  selection_ = rect.normalized();
  if (!selection_.isEmpty()) ants_->start();
  viewport()->update();
  emit selectionChanged(selection_);
}

void ImageView::clearSelection() {
  // A null rectangle returns without a signal. A rectangle that is empty but not null is still
  // reset and reported.
  if (selection_.isNull()) return;
  selection_ = QRect();
  viewport()->update();
  emit selectionChanged(selection_);
}

void ImageView::setSelectionAspect(double heightPerWidth) {
  // Negative ratios become 0.
  selectionAspect_ = std::max(0.0, heightPerWidth);
}

// Photo at the origin joined with each visible, uncropped layer's displayed rectangle. A layer at
// x = −50 with width 100 moves the left bound to −50. Without a document the result is empty.
QRectF ImageView::documentBounds() const {
  if (document_ == nullptr) return {};
  const Layer& photo = document_->photo();
  QRectF bounds(0, 0, photo.bitmap.width(), photo.bitmap.height());
  for (int i = 1; i < document_->layerCount(); ++i) {
    const Layer& layer = document_->layer(i);
    if (layer.visible && !layer.cropped) bounds |= QRectF(layer.x, layer.y, layer.displayWidth, layer.displayHeight);
  }
  return bounds;
}

// Viewport position of document point (0, 0). A bound 800 wide at 50% gives 400 pixels; in a
// 1000-pixel view it starts at x 300, and bounds.left is subtracted so a layer reaching left of
// the photo is still shown.
QPointF ImageView::origin() const {
  const QRectF bounds = documentBounds();
  const double s = zoom_ / 100.0;
  const double contentW = bounds.width() * s, contentH = bounds.height() * s;
  const double vw = viewport()->width(), vh = viewport()->height();
  // A picture smaller than the view is centred; a larger one follows the scroll bars.
  const double ox = contentW <= vw ? std::floor((vw - contentW) / 2) : -horizontalScrollBar()->value();
  const double oy = contentH <= vh ? std::floor((vh - contentH) / 2) : -verticalScrollBar()->value();
  return {ox - bounds.left() * s, oy - bounds.top() * s};
}

QPointF ImageView::documentToViewport(QPointF p) const {
  const double s = zoom_ / 100.0;
  // Inverse of viewportToDocument. Both recompute origin, so they follow the scroll bars and the
  // layer bounds at each call.
  return origin() + p * s;
}

QPointF ImageView::viewportToDocument(QPointF p) const {
  const double s = zoom_ / 100.0;
  return (p - origin()) / s;
}

QRectF ImageView::layerRectOnScreen(int index) const {
  if (document_ == nullptr || index < 0 || index >= document_->layerCount()) return {};
  const Layer& layer = document_->layer(index);
  // Other layers use their display size, which can differ from their bitmap's size.
  const int w = index == 0 ? layer.bitmap.width() : layer.displayWidth;
  const int h = index == 0 ? layer.bitmap.height() : layer.displayHeight;
  const double s = zoom_ / 100.0;
  const QPointF o = origin();
  return {o.x() + layer.x * s, o.y() + layer.y * s, w * s, h * s};
}

void ImageView::updateScrollBars() {
  const QRectF bounds = documentBounds();
  const double s = zoom_ / 100.0;
  // A zoom computed to fit (401 · 100 / 6000, say) gives back 401.00000000000006: no extra pixel.
  const int contentW = static_cast<int>(std::ceil(bounds.width() * s - 1e-6));
  const int contentH = static_cast<int>(std::ceil(bounds.height() * s - 1e-6));
  // A picture that fits the view without scroll bars gets none, even while bars shown for an earlier
  // zoom still take their room from the viewport.
  const QSize whole = maximumViewportSize();
  const bool fitsWhole = contentW <= whole.width() && contentH <= whole.height();
  const QSize area = fitsWhole ? whole : viewport()->size();
  // The maximum value brings the far edge of the content to the viewport edge. A page step is one
  // viewport and a single step a twentieth of it, at least 1.
  horizontalScrollBar()->setRange(0, std::max(0, contentW - area.width()));
  horizontalScrollBar()->setPageStep(area.width());
  horizontalScrollBar()->setSingleStep(std::max(1, area.width() / 20));
  verticalScrollBar()->setRange(0, std::max(0, contentH - area.height()));
  verticalScrollBar()->setPageStep(area.height());
  verticalScrollBar()->setSingleStep(std::max(1, area.height() / 20));
}

int ImageView::reductionForZoom() const {
  const double s = zoom_ / 100.0;
  // Largest power of two not above 1/scale. At 30%, 1/s ≈ 3.33 gives factor 2; at 12.5% it gives
  // 8; at 100% or more it gives 1. Callers must have a document.
  int factor = s < 1.0 ? 1 << static_cast<int>(std::floor(std::log2(1.0 / s))) : 1;
  // No picture smaller than a few pixels.
  const Bitmap& photo = document_->photo().bitmap;
  while (factor > 1 && photo.width() / factor < 4 && photo.height() / factor < 4) factor /= 2;
  return factor;
}

void ImageView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  // The background is filled even without a document, using the default colour.
  const Bgr bg = document_ != nullptr ? document_->background() : kDefaultBackground;
  painter.fillRect(event->rect(), QColor(bg.r, bg.g, bg.b));
  if (document_ == nullptr || document_->photo().bitmap.empty()) return;
  const QRectF visible = QRectF(event->rect()) & QRectF(viewport()->rect());
  // The photo-only path skips merging altogether.
  if (photoAlone(*document_)) {
    paintPhoto(painter, visible);
  } else {
    paintMerged(painter, visible);
  }
  // Boxes and handles go over the picture, and the selection is drawn last so it stays on top.
  paintLayerBoxes(painter);
  paintSelection(painter);
}

// The photo at the current reduction, taken from the pyramid cache that documentChanged empties.
const Bitmap& ImageView::photoAsDrawn() { return pyramids_.picture(*document_, 0, reductionForZoom()); }

void ImageView::paintPhoto(QPainter& painter, const QRectF& visible) {
  const QRectF target = layerRectOnScreen(0);
  // Rounded outward to whole pixels, then cut back to the photo so the rounding never draws past
  // its edge.
  const QRectF clip = pixelAligned(target & visible) & target;
  if (clip.isEmpty()) return;
  const Bitmap& picture = photoAsDrawn();
  // Picture pixels per screen pixel. For a 4000-wide photo at 30%, factor 2 gives a 2000-wide
  // picture over 1200 screen pixels, fx ≈ 1.67, which is smooth; at 400%, fx = 0.25, which keeps
  // pixels exact.
  const double fx = picture.width() / target.width();
  const double fy = picture.height() / target.height();
  // The clip mapped back into picture pixels, so only that part is scaled.
  const QRectF source((clip.left() - target.left()) * fx, (clip.top() - target.top()) * fy, clip.width() * fx,
                      clip.height() * fy);
  // Smooth when reducing or enlarging a little; exact pixels when zoomed well in.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, fx > 0.5);
  painter.drawImage(clip, wrap(picture), source);
}

void ImageView::paintMerged(QPainter& painter, const QRectF& visible) {
  // The document's merge rule on the reduced layers, for the visible rectangle only: moving a layer
  // merges a screenful, whatever the size of the photo.
  const int factor = reductionForZoom();
  const std::vector<MergeLayer> layers = pyramids_.reducedLayers(*document_, factor);
  const auto [width, height] = mergedExtent(layers);
  // At 30% with factor 2, one merged pixel covers 0.6 screen pixels.
  const double step = zoom_ / 100.0 * factor;  // screen pixels per merged pixel
  const QPointF o = origin();
  // The span of merged pixels that covers the visible rectangle, clamped to the merged extent.
  // Rounding outward leaves no gap at the edges.
  const int x0 = std::max(0, static_cast<int>(std::floor((visible.left() - o.x()) / step)));
  const int y0 = std::max(0, static_cast<int>(std::floor((visible.top() - o.y()) / step)));
  const int x1 = std::min(width, static_cast<int>(std::ceil((visible.right() - o.x()) / step)));
  const int y1 = std::min(height, static_cast<int>(std::ceil((visible.bottom() - o.y()) / step)));
  if (x0 >= x1 || y0 >= y1) return;
  // merged_ is kept between paints and reallocated only when the visible span changes size.
  if (merged_.width() != x1 - x0 || merged_.height() != y1 - y0) merged_ = Bitmap::uninitialized(x1 - x0, y1 - y0);
  composeRect(layers, document_->background(), x0, y0, merged_);
  const QRectF target(o.x() + x0 * step, o.y() + y0 * step, merged_.width() * step, merged_.height() * step);
  // Smooth while one merged pixel covers fewer than two screen pixels.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, 1.0 / step > 0.5);
  painter.drawImage(target, wrap(merged_));
}

bool ImageView::layerEditable(int index) const {
  if (document_ == nullptr || index < 0 || index >= document_->layerCount()) return false;
  const Layer& layer = document_->layer(index);
  // Only such layers get handles, can be hit by a click and can be dragged.
  return layer.visible && layer.selectable && !layer.locked;
}

void ImageView::paintLayerBoxes(QPainter& painter) {
  // Without antialiasing the lines and squares land on whole pixels.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < document_->layerCount(); ++i) {
    const Layer& layer = document_->layer(i);
    if (!layer.visible || !layer.frameShown) continue;
    const QRectF r = layerRectOnScreen(i);
    // From (left − 1, top − 1) to (right + 1, bottom + 1), a solid pen 2 pixels wide.
    painter.setPen(QPen(kLayerBoxColour, kLayerBoxWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(QRectF(r.left() - 1, r.top() - 1, r.width() + 2, r.height() + 2));
  }
  // Handles appear only while moving layers, and only on an editable current layer.
  if (mouseMode_ != MouseMode::MoveLayers) return;
  const int current = document_->currentLayer();
  if (!layerEditable(current)) return;
  const QRectF r = layerRectOnScreen(current);
  painter.setPen(QPen(kLayerBoxColour, 1));
  painter.setBrush(Qt::white);
  const double half = kHandleSize / 2.0;
  // A 3×3 grid without its centre gives eight handles, at the same points that handleAt tests.
  for (double hx : {r.left(), r.center().x(), r.right()})
    for (double hy : {r.top(), r.center().y(), r.bottom()}) {
      if (hx == r.center().x() && hy == r.center().y()) continue;
      painter.drawRect(QRectF(hx - half, hy - half, kHandleSize, kHandleSize));
    }
}

void ImageView::paintSelection(QPainter& painter) {
  if (selection_.isEmpty()) return;
  const QRectF r(documentToViewport(selection_.topLeft()), documentToViewport(selection_.topLeft() +
                                                                               QPoint(selection_.width(), selection_.height())));
  // The area outside the selection is marked: the photo around it is dimmed.
  const Bitmap& photo = document_->photo().bitmap;
  const QRectF whole(documentToViewport(QPointF(0, 0)), documentToViewport(QPointF(photo.width(), photo.height())));
  // Under the path's default odd-even rule, the overlap of the two rectangles stays unfilled, so
  // only the photo outside the selection is dimmed.
  QPainterPath outside;
  outside.addRect(whole);
  outside.addRect(r);
  painter.fillPath(outside, QColor(0, 0, 0, 96));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, 1));
  // A white line under black dashes stays visible on both dark and light photos.
  painter.drawRect(r);
  QPen dashes(Qt::black, 1, Qt::DashLine);
  dashes.setDashOffset(dashOffset_);  // the outline crawls: the selection is live
  painter.setPen(dashes);
  painter.drawRect(r);
  if (mouseMode_ != MouseMode::SelectRectangle) return;
  // Handles on the corners and the middles of the sides: each resizes the selection.
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::white);
  const double half = kHandleSize / 2.0;
  for (double hx : {r.left(), r.center().x(), r.right()})
    for (double hy : {r.top(), r.center().y(), r.bottom()}) {
      if (hx == r.center().x() && hy == r.center().y()) continue;
      // Rounded to whole pixels. A 1-pixel pen adds one pixel to a drawn rectangle, so width 6
      // covers 7.
      painter.drawRect(QRectF(std::round(hx - half), std::round(hy - half), kHandleSize - 1, kHandleSize - 1));
    }
}

void ImageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Scroll ranges depend on the viewport size.
  updateScrollBars();
  emit viewResized();
}

void ImageView::scrollContentsBy(int, int) {
  // The deltas are not needed: origin reads the bars directly, so a repaint is enough.
  viewport()->update();
  emit viewChanged();
}

void ImageView::wheelEvent(QWheelEvent* event) {
  if (document_ == nullptr) return;
  // One notch is 120 units. Touchpads may send fractions, which give a fractional power of
  // kWheelStep.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  const double before = zoom_;
  setZoomAt(zoom_ * std::pow(kWheelStep, notches), event->position());
  // Reported only when the zoom really changed, not when it was already at a limit.
  if (zoom_ != before) emit zoomChangedByUser(zoom_);
  event->accept();
}

ImageView::Handle ImageView::handleAt(QPointF pos) const {
  if (document_ == nullptr) return Handle::None;
  const int current = document_->currentLayer();
  if (!layerEditable(current)) return Handle::None;
  const QRectF r = layerRectOnScreen(current);
  const double reach = kHandleSize;
  // Within half a handle plus one pixel, 4.5 screen pixels.
  auto near = [&](double a, double b) { return std::abs(a - b) <= reach / 2 + 1; };
  const bool l = near(pos.x(), r.left()), rr = near(pos.x(), r.right());
  const bool t = near(pos.y(), r.top()), b = near(pos.y(), r.bottom());
  const bool cx = near(pos.x(), r.center().x()), cy = near(pos.y(), r.center().y());
  // Corners are tested before sides, and sides before Move, so a corner wins where tests overlap.
  // On a layer only a few pixels wide, left wins over right.
  if (l && t) return Handle::TopLeft;
  if (rr && t) return Handle::TopRight;
  if (l && b) return Handle::BottomLeft;
  if (rr && b) return Handle::BottomRight;
  if (l && cy) return Handle::Left;
  if (rr && cy) return Handle::Right;
  if (t && cx) return Handle::Top;
  if (b && cx) return Handle::Bottom;
  if (r.contains(pos)) return Handle::Move;
  return Handle::None;
}

int ImageView::layerAt(QPointF pos) const {
  // Searches from the last layer to the first, so the highest-indexed editable layer under the
  // point is picked. Callers must have a document.
  for (int i = document_->layerCount() - 1; i >= 0; --i)
    if (layerEditable(i) && layerRectOnScreen(i).contains(pos)) return i;
  return -1;
}

void ImageView::mousePressEvent(QMouseEvent* event) {
  // Only the left button starts a drag, and only with a document and a mouse mode other than Off.
  if (event->button() != Qt::LeftButton || document_ == nullptr || mouseMode_ == MouseMode::Off) return;
  const QPointF pos = event->position();
  dragStart_ = pos;
  dragging_ = true;
  switch (mouseMode_) {
    case MouseMode::Scroll:
      // Moves are measured from these start values, so rounding does not add up over a drag.
      scrollStart_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
      viewport()->setCursor(Qt::ClosedHandCursor);
      break;
    case MouseMode::SelectRectangle: {
      const QPointF p = viewportToDocument(pos);
      const Bitmap& photo = document_->photo().bitmap;
      // A corner or a side grabbed resizes the selection, a press inside moves it.
      selectionGrip_ = selectionGripAtViewport(pos);
      if (selectionGrip_ != SelectionGrip::None) {
        // The grabbed rectangle and point are kept, and each move works from this snapshot.
        selectionAnchor_ = p;
        selectionStart_ = selection_;
        return;
      }
      // A new selection starts at a whole pixel inside the photo. The old one is dropped;
      // selectionChanged is sent only on release.
      selectionAnchor_ = QPointF(std::clamp(std::round(p.x()), 0.0, double(photo.width())),
                                 std::clamp(std::round(p.y()), 0.0, double(photo.height())));
      selection_ = QRect();
      viewport()->update();
      break;
    }
    case MouseMode::Off: break;
    case MouseMode::MoveLayers: {
      dragHandle_ = handleAt(pos);
      // A press away from the handles picks the layer under the mouse, makes it current and moves
      // it. Over no layer the drag is cancelled.
      if (dragHandle_ == Handle::None) {
        const int hit = layerAt(pos);
        if (hit < 0) {
          dragging_ = false;
          return;
        }
        document_->setCurrentLayer(hit);
        dragHandle_ = Handle::Move;
      }
      dragLayer_ = document_->currentLayer();
      const Layer& layer = document_->layer(dragLayer_);
      // Geometry at press time. dragLayer always works from this, not from the layer's current
      // geometry.
      layerStart_ = QRectF(layer.x, layer.y, layer.displayWidth, layer.displayHeight);
      viewport()->update();
      break;
    }
  }
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (!dragging_) {
    // Handles and grips list their parts in the same order: none, inside, four sides, four corners.
    static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,   Qt::SizeAllCursor, Qt::SizeHorCursor,
                                             Qt::SizeVerCursor, Qt::SizeHorCursor, Qt::SizeVerCursor,
                                             Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor,
                                             Qt::SizeFDiagCursor};
    if (mouseMode_ == MouseMode::MoveLayers && document_ != nullptr) {
      viewport()->setCursor(shapes[static_cast<int>(handleAt(pos))]);
    } else if (mouseMode_ == MouseMode::SelectRectangle && document_ != nullptr) {
      const SelectionGrip grip = selectionGripAtViewport(pos);
      // Away from any grip the cross shows that a new selection can be drawn.
      viewport()->setCursor(grip == SelectionGrip::None ? Qt::CrossCursor : shapes[static_cast<int>(grip)]);
    }
    return;
  }
  switch (mouseMode_) {
    case MouseMode::Scroll: {
      const QPointF d = pos - dragStart_;
      // Dragging right lowers the bar value, so the content follows the hand.
      horizontalScrollBar()->setValue(scrollStart_.x() - static_cast<int>(std::lround(d.x())));
      verticalScrollBar()->setValue(scrollStart_.y() - static_cast<int>(std::lround(d.y())));
      break;
    }
    case MouseMode::SelectRectangle: followSelectionDrag(pos); break;
    case MouseMode::MoveLayers: dragLayer(pos, event->modifiers() & Qt::ShiftModifier); break;
    case MouseMode::Off: break;
  }
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  switch (mouseMode_) {
    case MouseMode::Scroll: viewport()->setCursor(Qt::OpenHandCursor); break;
    case MouseMode::SelectRectangle:
      // The final position is applied, then selectionChanged is sent once per drag.
      followSelectionDrag(event->position());
      selectionGrip_ = SelectionGrip::None;
      if (!selection_.isEmpty()) ants_->start();
      emit selectionChanged(selection_);
      break;
    case MouseMode::MoveLayers:
      dragLayer(event->position(), event->modifiers() & Qt::ShiftModifier);
      // A moved or resized layer can change documentBounds and with them the scroll ranges.
      updateScrollBars();
      emit layerGeometryChanged(dragLayer_);
      break;
    case MouseMode::Off: break;
  }
}

void ImageView::moveSelection(QPointF pos) {
  const Bitmap& photo = document_->photo().bitmap;
  const QPointF d = viewportToDocument(pos) - selectionAnchor_;
  // Keeps the whole selection inside the photo at an unchanged size. With a photo 1000 wide and a
  // selection 300 wide, x stays within 0…700.
  const int x = std::clamp(selectionStart_.x() + static_cast<int>(std::lround(d.x())), 0,
                           std::max(0, photo.width() - selectionStart_.width()));
  const int y = std::clamp(selectionStart_.y() + static_cast<int>(std::lround(d.y())), 0,
                           std::max(0, photo.height() - selectionStart_.height()));
  selection_ = QRect(QPoint(x, y), selectionStart_.size());
  viewport()->update();
}

void ImageView::dragSelection(QPointF pos) {
  const Bitmap& photo = document_->photo().bitmap;
  const QPointF p = viewportToDocument(pos);
  // Qualified so that the free function is called, not this member of the same name.
  const PixelRect r = virmeya::dragSelection(static_cast<int>(selectionAnchor_.x()), static_cast<int>(selectionAnchor_.y()),
                                             static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())),
                                             selectionAspect_, photo.width(), photo.height());
  selection_ = QRect(r.x, r.y, r.width, r.height);
  viewport()->update();
}

SelectionGrip ImageView::selectionGripAtViewport(QPointF pos) const {
  if (document_ == nullptr || selection_.isEmpty()) return SelectionGrip::None;
  const QPointF p = viewportToDocument(pos);
  const PixelRect r{selection_.x(), selection_.y(), selection_.width(), selection_.height()};
  // The grab distance is given in screen pixels, so it covers half as many document pixels at
  // 200%.
  return selectionGripAt(r, p.x(), p.y(), kCornerGrab / (zoom_ / 100.0));
}

void ImageView::followSelectionDrag(QPointF pos) {
  switch (selectionGrip_) {
    // No grip means a new rectangle is being drawn from the anchor.
    case SelectionGrip::None: dragSelection(pos); return;
    case SelectionGrip::Move: moveSelection(pos); return;
    default: break;
  }
  const Bitmap& photo = document_->photo().bitmap;
  const QPointF p = viewportToDocument(pos);
  const PixelRect start{selectionStart_.x(), selectionStart_.y(), selectionStart_.width(), selectionStart_.height()};
  // Resizes from the rectangle as it was at press time, so each move starts again from the same
  // rectangle.
  const PixelRect r = resizeSelection(start, selectionGrip_, static_cast<int>(std::lround(p.x())),
                                      static_cast<int>(std::lround(p.y())), selectionAspect_, photo.width(), photo.height());
  selection_ = QRect(r.x, r.y, r.width, r.height);
  viewport()->update();
}

void ImageView::dragLayer(QPointF pos, bool shift) {
  if (dragLayer_ < 0 || dragLayer_ >= document_->layerCount()) return;
  Layer& layer = document_->layer(dragLayer_);
  const double s = zoom_ / 100.0;
  // Mouse travel in document pixels: 30 screen pixels at 200% make 15.
  const double dx = (pos.x() - dragStart_.x()) / s;
  const double dy = (pos.y() - dragStart_.y()) / s;
  double left = layerStart_.left(), top = layerStart_.top();
  double right = layerStart_.right(), bottom = layerStart_.bottom();
  const Handle h = dragHandle_;
  if (h == Handle::Move) {
    left += dx, right += dx, top += dy, bottom += dy;
  } else {
    // Edges cannot cross; at least one document pixel stays between them. Left dragged past right
    // stops at right − 1.
    if (h == Handle::Left || h == Handle::TopLeft || h == Handle::BottomLeft) left = std::min(left + dx, right - 1);
    if (h == Handle::Right || h == Handle::TopRight || h == Handle::BottomRight) right = std::max(right + dx, left + 1);
    if (h == Handle::Top || h == Handle::TopLeft || h == Handle::TopRight) top = std::min(top + dy, bottom - 1);
    if (h == Handle::Bottom || h == Handle::BottomLeft || h == Handle::BottomRight) bottom = std::max(bottom + dy, top + 1);
    // Keeping proportions, from the setting or with Shift, uses the ratio of the size at press
    // time.
    if ((keepProportions_ || shift) && layerStart_.height() > 0) {
      const double ratio = layerStart_.width() / layerStart_.height();
      const bool horizontalEdge = h == Handle::Top || h == Handle::Bottom;
      const bool verticalEdge = h == Handle::Left || h == Handle::Right;
      double w = right - left, hh = bottom - top;
      // An edge handle sets the other side from the dragged one. A corner keeps the larger of the
      // two, so 200×100 dragged to 260×110 becomes 260×130.
      if (horizontalEdge) {
        w = hh * ratio;
      } else if (verticalEdge) {
        hh = w / ratio;
      } else if (w / ratio > hh) {
        hh = w / ratio;
      } else {
        w = hh * ratio;
      }
      w = std::max(1.0, w), hh = std::max(1.0, hh);
      // The corner or edge opposite the handle stays where it was.
      if (h == Handle::Left || h == Handle::TopLeft || h == Handle::BottomLeft) left = right - w; else right = left + w;
      if (h == Handle::Top || h == Handle::TopLeft || h == Handle::TopRight) top = bottom - hh; else bottom = top + hh;
    }
  }
  // Written into the document during the drag, rounded to whole pixels with sizes of at least 1.
  // layerGeometryChanged comes only on release.
  layer.x = static_cast<int>(std::lround(left));
  layer.y = static_cast<int>(std::lround(top));
  layer.displayWidth = std::max(1, static_cast<int>(std::lround(right - left)));
  layer.displayHeight = std::max(1, static_cast<int>(std::lround(bottom - top)));
  viewport()->update();
}

}  // namespace virmeya

// The full-screen view.
#include "ui/full_screen.h"

#include <QAction>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "imaging/bitmap.h"

namespace virmeya {

namespace {
// Black, filled behind the fitted picture.
const QColor kFullScreenBackground(0, 0, 0);
}

FittedPicture::FittedPicture(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FSI"));
  // paintEvent fills the whole widget itself, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Actions added to this widget, such as the view's close action, make up its context menu.
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void FittedPicture::setPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

void FittedPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kFullScreenBackground);
  if (picture_.isNull()) return;
  // The picture is scaled as large as fits and centred. A 4000×3000 picture on a 1920×1080 widget
  // becomes 1440×1080, drawn from x = 240, y = 0.
  const QSizeF fitted = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
  const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture_);
}

void FittedPicture::mouseReleaseEvent(QMouseEvent* event) {
  // Only the release of the left button counts as a click, so the right button can open the
  // context menu without closing the view.
  if (event->button() == Qt::LeftButton) emit clicked();
}

FullScreenView::FullScreenView(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFullSC"));
  setWindowTitle(QStringLiteral("Полноэкранный просмотр"));
  // A dialog border with only the system menu, above every other window.
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  // No margins, so the picture covers the whole dialog.
  layout->setContentsMargins(0, 0, 0, 0);
  fsi_ = new FittedPicture(this);
  layout->addWidget(fsi_);
  auto* close = new QAction(QStringLiteral("Закрыть"), fsi_);
  close->setObjectName(QStringLiteral("FullScreenClose"));
  // Esc fires the same action as the menu entry, and both reject the dialog.
  close->setShortcut(QKeySequence(Qt::Key_Escape));
  fsi_->addAction(close);
  connect(close, &QAction::triggered, this, &QDialog::reject);
  connect(fsi_, &FittedPicture::clicked, this, &QDialog::reject);
}

void FullScreenView::present(const Bitmap& photo, bool modal) {
  // The QImage only wraps the Bitmap's pixels; copy() gives the view its own pixels, so the photo
  // may change or go away once this returns.
  fsi_->setPicture(QImage(photo.data(), photo.width(), photo.height(), static_cast<qsizetype>(photo.stride()),
                          QImage::Format_BGR888)
                       .copy());
  // The parent's screen is used, or the primary screen when there is no parent.
  QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) setGeometry(screen->geometry());
  // The window still moves to (0, 0) when no screen is found.
  move(screen != nullptr ? screen->geometry().topLeft() : QPoint(0, 0));
  if (modal) {
    setWindowState(windowState() | Qt::WindowMaximized);
    // Blocks in the dialog's own event loop until a click, Esc or the menu rejects it.
    exec();
  } else {
    showMaximized();
    // Shown without modality; control returns to the caller at once.
    raise();
  }
}

void FullScreenView::hideEvent(QHideEvent* event) {
  // The picture is held only while the view is shown.
  fsi_->setPicture(QImage());
  QDialog::hideEvent(event);
}

}  // namespace virmeya

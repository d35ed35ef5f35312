// TFullSC, "Полноэкранный просмотр": the photo alone over the whole screen, fitted and drawn smoothly.
// A click, "Закрыть" in its context menu or Esc closes it; closing clears the picture.
#pragma once

#include <QDialog>
#include <QImage>

namespace virmeya {

class Bitmap;

// FSI: a picture always scaled to fit, with linear filtering.
class FittedPicture : public QWidget {
  Q_OBJECT

 public:
  explicit FittedPicture(QWidget* parent = nullptr);
  void setPicture(QImage picture);
  const QImage& picture() const { return picture_; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
};

class FullScreenView : public QDialog {
  Q_OBJECT

 public:
  explicit FullScreenView(QWidget* parent = nullptr);

  // Takes a copy of `photo` (layer 0), fills the screen and shows itself; modal runs its own loop.
  void present(const Bitmap& photo, bool modal);
  FittedPicture* picture() const { return fsi_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  FittedPicture* fsi_ = nullptr;
};

}  // namespace virmeya

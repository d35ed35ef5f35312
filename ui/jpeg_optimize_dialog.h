// "JPEG - оптимизация": the photo beside the same photo as a JPEG decoder sees it at the chosen
// quality, smoothing and Huffman coding, with both sizes, and a save as JPEG.
#pragma once

#include <QDialog>

#include <functional>

#include "imaging/layered_image.h"
#include "workspace/saving.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QStatusBar;

namespace virmeya {

class ImageView;

class JpegOptimizeDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr QSize kSourceViewSize{401, 281};
  static constexpr QSize kJpegViewSize{425, 281};

  explicit JpegOptimizeDialog(Saving& saving, QWidget* parent = nullptr);
  ~JpegOptimizeDialog() override;

  // The JPEG save box and the error message, replaceable so that tests run without modal windows.
  std::function<QString()> jpegSaveDialog;
  std::function<void(const QString&)> errorMessage;

  // Activation: SR takes layer 0, Source shows its size, then the estimate runs.
  void activate();
  // "Просмотр": the estimate with the controls' values; DS shows the decoded temp.jpg.
  void estimate();
  // "Сохранить": the JPEG save box, then the write; the dialog closes either way.
  void saveAndClose();
  // "Подобрать": the highest quality whose file is at most "Не больше … КБ"; the slider moves to it
  // and the estimate runs, or the status line says that even quality 5 is too big.
  void fitUnderSize();

  ImageView* sourceView() const { return sr_; }
  ImageView* jpegView() const { return ds_; }
  const LayeredImage& sourcePicture() const { return srImage_; }
  const LayeredImage& jpegPicture() const { return dsImage_; }
  QLabel* sourceText() const { return source_; }
  QLabel* destText() const { return dest_; }
  QSlider* compress() const { return compress_; }
  QSlider* smooth() const { return smooth_; }
  QCheckBox* optimal() const { return optimal_; }
  QSpinBox* maxKb() const { return maxKb_; }
  QStatusBar* statusBar() const { return status_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showEstimate(JpegEstimate result);  // the size text, the status message, DS's picture
  void showPicture(ImageView* view, LayeredImage& document, Bitmap picture);
  double fittedZoom() const;
  void followView(ImageView* from, ImageView* to);
  void controlsToModel();

  Saving& saving_;
  LayeredImage srImage_;
  LayeredImage dsImage_;
  ImageView* sr_ = nullptr;
  ImageView* ds_ = nullptr;
  QLabel* source_ = nullptr;
  QLabel* dest_ = nullptr;
  QSlider* compress_ = nullptr;
  QSlider* smooth_ = nullptr;
  QCheckBox* optimal_ = nullptr;
  QSpinBox* maxKb_ = nullptr;
  QStatusBar* status_ = nullptr;
  bool following_ = false;
};

}  // namespace virmeya

// The JPEG optimisation dialog.
#include "ui/jpeg_optimize_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "imaging/parallel.h"
#include "ui/image_view.h"
#include "ui/save_dialogs.h"
#include "workspace/studio.h"

namespace virmeya {

namespace {

constexpr const char* kStatusText =
    "Для масштабирования фото кликните по нему мышью и используйте колесо прокрутки. "
    "Для просмотра изменений нажмите \"Просмотр\"";

// Builds a horizontal slider from one entry of the control table: its object name, range and start
// value come from the entry, with ticks every kJpegSliderTickInterval.
QSlider* makeSlider(const JpegOptimizeControl& control, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(QString::fromLatin1(control.name));
  slider->setRange(control.min, control.max);
  slider->setValue(control.start);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(kJpegSliderTickInterval);
  return slider;
}

// A sunken label panel with centred text, used under each view for its size text.
QLabel* makePanel(const char* name, QWidget* parent) {
  auto* panel = new QLabel(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  panel->setAlignment(Qt::AlignCenter);
  return panel;
}

}  // namespace

// Builds the two views at their fixed sizes, the size panels under them, the quality controls and
// the buttons; the std::function hooks are set last, so tests can overwrite them after
// construction.
JpegOptimizeDialog::JpegOptimizeDialog(Saving& saving, QWidget* parent) : QDialog(parent), saving_(saving) {
  setObjectName(QStringLiteral("TVisualJPEG"));
  setWindowTitle(QStringLiteral("JPEG - оптимизация"));
  setModal(true);

  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  outer->addLayout(grid);
  grid->addWidget(new QLabel(QStringLiteral("Исходное изображение"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Изображение в формате JPEG"), this), 0, 1);
  sr_ = new ImageView(this);
  sr_->setObjectName(QStringLiteral("SR"));
  sr_->setFixedSize(kSourceViewSize);
  ds_ = new ImageView(this);
  ds_->setObjectName(QStringLiteral("DS"));
  ds_->setFixedSize(kJpegViewSize);
  for (ImageView* view : {sr_, ds_}) {
    // The wheel zooms a view only once it was clicked; before that it scrolls nothing.
    view->setFocusPolicy(Qt::ClickFocus);
    // Wheel events arrive at the viewport, not at the scroll area, so the filter goes there;
    // eventFilter drops them while the view lacks focus.
    view->viewport()->installEventFilter(this);
  }
  // Each view follows the other; the following_ flag in followView stops the echo these two
  // connections would otherwise start.
  connect(sr_, &ImageView::viewChanged, this, [this] { followView(sr_, ds_); });
  connect(ds_, &ImageView::viewChanged, this, [this] { followView(ds_, sr_); });
  grid->addWidget(sr_, 1, 0);
  grid->addWidget(ds_, 1, 1);
  source_ = makePanel("Source", this);
  dest_ = makePanel("Dest", this);
  grid->addWidget(source_, 2, 0);
  grid->addWidget(dest_, 2, 1);

  auto* controls = new QGridLayout;
  outer->addLayout(controls);
  compress_ = makeSlider(kCompressControl, this);
  smooth_ = makeSlider(kSmoothControl, this);
  controls->addWidget(new QLabel(QString::fromUtf8(kCompressControl.caption), this), 0, 0);
  controls->addWidget(compress_, 0, 1);
  controls->addWidget(new QLabel(QString::fromUtf8(kSmoothControl.caption), this), 1, 0);
  controls->addWidget(smooth_, 1, 1);
  optimal_ = new QCheckBox(QString::fromUtf8(kOptimalControl.caption), this);
  optimal_->setObjectName(QString::fromLatin1(kOptimalControl.name));
  optimal_->setChecked(kOptimalControl.start != 0);
  controls->addWidget(optimal_, 2, 0, 1, 2);
  // Export under a size ("the site accepts at most 500 KB").
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(new QLabel(QStringLiteral("Не больше"), this));
  maxKb_ = new QSpinBox(this);
  maxKb_->setObjectName(QStringLiteral("MaxKb"));
  maxKb_->setRange(kMaxKbMin, kMaxKbMax);
  maxKb_->setValue(saving_.maxKilobytes());
  maxKb_->setSuffix(QStringLiteral(" КБ"));
  sizeRow->addWidget(maxKb_);
  auto* fit = new QPushButton(QStringLiteral("Подобрать качество"), this);
  fit->setObjectName(QStringLiteral("FitButton"));
  sizeRow->addWidget(fit);
  sizeRow->addStretch(1);
  controls->addLayout(sizeRow, 3, 0, 1, 2);

  auto* buttons = new QHBoxLayout;
  outer->addLayout(buttons);
  auto* preview = new QPushButton(QStringLiteral("Просмотр"), this);
  preview->setObjectName(QStringLiteral("PreviewButton"));
  auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
  save->setObjectName(QStringLiteral("SaveButton"));
  auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
  close->setObjectName(QStringLiteral("CloseButton"));
  buttons->addStretch(1);
  buttons->addWidget(preview);
  buttons->addWidget(save);
  buttons->addWidget(close);

  status_ = new QStatusBar(this);
  status_->setSizeGripEnabled(false);
  auto* statusText = new QLabel(QString::fromUtf8(kStatusText), status_);
  statusText->setObjectName(QStringLiteral("StatusText"));
  status_->addWidget(statusText, 1);
  outer->addWidget(status_);

  // Each change of a control is written into the saving model at once.
  connect(compress_, &QSlider::valueChanged, this, &JpegOptimizeDialog::controlsToModel);
  connect(smooth_, &QSlider::valueChanged, this, &JpegOptimizeDialog::controlsToModel);
  connect(optimal_, &QCheckBox::toggled, this, &JpegOptimizeDialog::controlsToModel);
  connect(preview, &QPushButton::clicked, this, &JpegOptimizeDialog::estimate);
  connect(fit, &QPushButton::clicked, this, &JpegOptimizeDialog::fitUnderSize);
  connect(save, &QPushButton::clicked, this, &JpegOptimizeDialog::saveAndClose);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  jpegSaveDialog = [this] { return runJpegSaveDialog(this); };
  errorMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
}

JpegOptimizeDialog::~JpegOptimizeDialog() = default;

void JpegOptimizeDialog::controlsToModel() {
  // The values live in saving_, so they outlast the dialog's hide; estimate, fit and save all copy
  // the controls here first.
  JpegOptimizeValues& values = saving_.jpegOptimizeValues();
  values.compress = compress_->value();
  values.smooth = smooth_->value();
  values.optimal = optimal_->isChecked();
}

void JpegOptimizeDialog::showPicture(ImageView* view, LayeredImage& document, Bitmap picture) {
  // The bitmap moves into the document's photo, the view is pointed at the document again, and the
  // zoom is recomputed from SR's photo even when DS is the view being filled.
  document.setPhoto(std::move(picture));
  view->setDocument(&document);
  view->setZoom(fittedZoom());
}

double JpegOptimizeDialog::fittedZoom() const {
  // Both views show the same photo at one zoom: the largest at which it fits into each, never enlarged.
  const Bitmap& photo = srImage_.photo().bitmap;
  // With no photo yet the views stay at 100%.
  if (photo.empty()) return 100.0;
  double zoom = 100.0;
  for (const ImageView* view : {sr_, ds_}) {
    const QSize room = view->maximumViewportSize();
    // Example: a 2000×1400 photo and a viewport room of 399×279 give min(100, 19.95, 19.93) =
    // 19.93%; a 200×100 photo stays at 100.
    zoom = std::min({zoom, 100.0 * room.width() / photo.width(), 100.0 * room.height() / photo.height()});
  }
  return zoom;
}

void JpegOptimizeDialog::followView(ImageView* from, ImageView* to) {
  // The two views compare the same spot of the photo: a zoom or scroll of one is made in the other.
  if (following_) return;
  // setZoom and the scroll bar changes on `to` emit its viewChanged, which calls back here with
  // the views swapped; the flag ends that round after one step.
  following_ = true;
  to->setZoom(from->zoom());
  to->horizontalScrollBar()->setValue(from->horizontalScrollBar()->value());
  to->verticalScrollBar()->setValue(from->verticalScrollBar()->value());
  following_ = false;
}

void JpegOptimizeDialog::activate() {
  // The fit needs the views' frames as the style draws them, which the first show has not yet set.
  for (ImageView* view : {sr_, ds_}) view->ensurePolished();
  // Layer 0 of the studio's image is read through a const reference; both the side copy and the
  // size text use it.
  const Bitmap& layer0 = std::as_const(saving_.studio()).image().layer(0).bitmap;
  // The encoder runs on one core: the left view's copy is made on the other meanwhile.
  Bitmap original;
  // The copy runs beside the estimate and writes `original` by reference, so copy.wait() must come
  // before `original` is read.
  SideTask copy([&original, &layer0] { original = layer0.copyPixels(); });
  controlsToModel();
  // controlsToModel ran just before, so the estimate uses the values the controls show.
  JpegEstimate result = saving_.estimateJpeg();
  copy.wait();
  if (original.empty()) original = layer0.copyPixels();  // the side copy failed: try once more, here
  showPicture(sr_, srImage_, std::move(original));
  // Source gives the size of layer 0 itself, not of the copy.
  source_->setText(sourceSizeText(layer0.width(), layer0.height()));
  showEstimate(std::move(result));
}

void JpegOptimizeDialog::estimate() {
  // The controls are the state: what they show is what the estimate uses.
  controlsToModel();
  showEstimate(saving_.estimateJpeg());
}

void JpegOptimizeDialog::showEstimate(JpegEstimate result) {
  dest_->setText(result.text);
  // A temporary message stays on the status line for 10 seconds.
  if (!result.tempMessage.isEmpty()) status_->showMessage(result.tempMessage, 10000);
  // An estimate without a decoded picture leaves DS showing the previous one.
  if (!result.decoded.empty()) showPicture(ds_, dsImage_, std::move(result.decoded));
}

void JpegOptimizeDialog::fitUnderSize() {
  controlsToModel();
  const JpegFitOutcome fit = saving_.fitJpegUnder(maxKb_->value());
  // When even the lowest quality is too big, the controls stay as they were and only the status
  // line reports it.
  if (!fit.fits) {
    status_->showMessage(fit.message, 10000);
    return;
  }
  // Moving the slider fires controlsToModel through valueChanged; estimate copies the controls
  // again anyway, which covers a quality equal to the slider's current value, where no signal
  // comes.
  compress_->setValue(fit.quality);
  estimate();
}

void JpegOptimizeDialog::saveAndClose() {
  // An empty name, from a cancelled save box, skips the write; the dialog is accepted in both
  // cases.
  const QString name = jpegSaveDialog();
  if (!name.isEmpty()) {
    controlsToModel();
    const SaveOutcome outcome = saving_.saveOptimizedJpeg(name);
    // Only a failed save is reported; any other outcome closes the dialog silently.
    if (outcome.status == SaveOutcome::Status::Failed) errorMessage(outcome.message);
  }
  accept();
}

void JpegOptimizeDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The controls keep their values between uses; the views are rebuilt on every activation.
  const JpegOptimizeValues& values = saving_.jpegOptimizeValues();
  compress_->setValue(values.compress);
  smooth_->setValue(values.smooth);
  optimal_->setChecked(values.optimal);
  // Runs on every show, after the base class has handled the event.
  activate();
}

void JpegOptimizeDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Two full-size copies of a photo are too much to hold while the dialog is closed; every
  // activation builds the views again anyway.
  showPicture(sr_, srImage_, Bitmap(1, 1));
  // 1×1 bitmaps replace both photos so the full-size copies are released; fittedZoom then sees
  // SR's 1-pixel photo and returns 100.
  showPicture(ds_, dsImage_, Bitmap(1, 1));
}

bool JpegOptimizeDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    for (ImageView* view : {sr_, ds_}) {
      // A wheel turn over a view that has not been clicked is eaten, so it neither zooms nor
      // scrolls; once the view has focus the turn passes on.
      if (watched == view->viewport() && !view->hasFocus()) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace virmeya

// The resize and auto-enhance dialogs.
#include "ui/adjust_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "editing/enhance.h"
#include "ui/thumbnail_strip.h"
#include "workspace/edit_tool.h"
#include "workspace/studio.h"

namespace virmeya {

namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The panel that covers the buttons while the dialog works.
QLabel* waitPanel(const char* caption, QWidget* parent) {
  auto* l = new QLabel(QString::fromUtf8(caption), parent);
  l->setObjectName(QStringLiteral("Waita"));
  l->setAlignment(Qt::AlignCenter);
  l->setFrameShape(QFrame::StyledPanel);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

constexpr int kLargestSide = 30000;

}  // namespace

// ---- "Изменить размер"

ResizeDialog::ResizeDialog(EditTool& tool, QWidget* parent) : QDialog(parent), tool_(tool) {
  setObjectName(QStringLiteral("TSiza"));
  setWindowTitle(QStringLiteral("Изменить размер"));
  setModal(true);
  auto* v = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  dw_ = new QSpinBox(this);
  dw_->setObjectName(QStringLiteral("DW"));
  dh_ = new QSpinBox(this);
  dh_->setObjectName(QStringLiteral("DH"));
  for (QSpinBox* s : {dw_, dh_}) {
    // 0 can be typed: OK then explains why it is refused instead of the field silently refusing it.
    s->setRange(0, kLargestSide);
    s->setSingleStep(1);
    s->setMinimumWidth(110);
  }
  ratio_ = new QCheckBox(QStringLiteral("Сохранять пропорции"), this);
  ratio_->setObjectName(QStringLiteral("Ratio"));
  resFilter_ = new QComboBox(this);
  resFilter_->setObjectName(QStringLiteral("ResFilter"));
  for (const ResizeFilterInfo& f : kResizeFilters) resFilter_->addItem(text(f.caption));
  form->addRow(QStringLiteral("Ширина"), dw_);
  form->addRow(QStringLiteral("Высота"), dh_);
  form->addRow(QString(), ratio_);
  form->addRow(QStringLiteral("Фильтрация"), resFilter_);
  v->addLayout(form);

  buttonsOrWait_ = new QStackedWidget(this);
  auto* buttons = new QWidget(buttonsOrWait_);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  auto* ok = new QPushButton(QStringLiteral("ОК"), buttons);
  ok->setObjectName(QStringLiteral("sButton1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Отмена"), buttons);
  cancel->setObjectName(QStringLiteral("sButton2"));
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  buttonsOrWait_->addWidget(buttons);
  buttonsOrWait_->addWidget(waitPanel(kResizeWorking, buttonsOrWait_));
  buttonsOrWait_->setFixedHeight(ok->sizeHint().height() + 8);
  v->addWidget(buttonsOrWait_);
  layout()->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border

  connect(dw_, &QSpinBox::valueChanged, this, [this](int value) {
    if (filling_) return;
    tool_.resizeFields().typeWidth(value);
    showFields();
  });
  connect(dh_, &QSpinBox::valueChanged, this, [this](int value) {
    if (filling_) return;
    tool_.resizeFields().typeHeight(value);
    showFields();
  });
  connect(ratio_, &QCheckBox::toggled, this, [this](bool on) {
    if (!filling_) tool_.resizeFields().setKeepProportions(on);
  });
  connect(resFilter_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!filling_) tool_.resizeFields().setFilter(i);
  });
  connect(ok, &QPushButton::clicked, this, &ResizeDialog::confirm);
  connect(cancel, &QPushButton::clicked, this, &ResizeDialog::reject);
}

void ResizeDialog::showFields() {
  // The other field follows without running its own change.
  filling_ = true;
  const ResizeFields& f = tool_.resizeFields();
  dw_->setValue(f.width());
  dh_->setValue(f.height());
  ratio_->setChecked(f.keepProportions());
  resFilter_->setCurrentIndex(f.filter());
  filling_ = false;
}

void ResizeDialog::showEvent(QShowEvent* event) {
  // FormActivate: the proportion and both fields from layer 0, every time the dialog opens.
  const Bitmap& photo = std::as_const(tool_.studio()).image().photo().bitmap;
  tool_.resizeFields().open(photo.width(), photo.height());
  buttonsOrWait_->setCurrentIndex(0);
  showFields();
  if (parentWidget() != nullptr) move(parentWidget()->window()->geometry().center() - rect().center());
  QDialog::showEvent(event);
}

void ResizeDialog::confirm() {
  if (tool_.studio().busy()) return;
  if (!tool_.resizeFields().sizeAccepted()) {
    const QString message = QString::fromUtf8(kResizeTooSmall);
    if (messageSink_) {
      messageSink_(message);
    } else {
      QMessageBox::warning(this, windowTitle(), message);
    }
    return;
  }
  buttonsOrWait_->setCurrentIndex(1);
  const EditOutcome started = tool_.startResize([this](bool cancelled) {
    buttonsOrWait_->setCurrentIndex(0);
    emit resizeEnded(cancelled);
    accept();
  });
  if (!started) buttonsOrWait_->setCurrentIndex(0);
}

void ResizeDialog::reject() {
  // Esc or "Отмена" while the photo is being resampled stops the work; the dialog closes at its end.
  if (tool_.studio().busy()) {
    tool_.studio().job().cancel();
    return;
  }
  QDialog::reject();
}

// ---- "Автоматическое улучшение"

EnhanceDialog::EnhanceDialog(EditTool& tool, QWidget* parent)
    : QDialog(parent), tool_(tool), generation_(std::make_shared<std::atomic<quint64>>(0)) {
  setObjectName(QStringLiteral("TENH"));
  setWindowTitle(QString::fromUtf8(kEnhanceTitle));
  setModal(true);
  auto* v = new QVBoxLayout(this);
  mv1_ = new ThumbnailStrip(this);
  mv1_->setObjectName(QStringLiteral("MV1"));
  // Thumbnails of 200 × 200, three to a row, with their captions under them. The cells are a little
  // larger than the pictures so that the strip draws them at their own size, the red frame around
  // the selected one included; the strip is as high as two rows.
  constexpr int kGap = 1;
  constexpr int kFrameRoom = 2 * ThumbnailStrip::kSelectionFrame;
  mv1_->setCaptionsShown(true);
  mv1_->setSpacing(kGap, kGap);
  mv1_->setCellSize(QSize(kEnhanceThumbnailSide + kFrameRoom, kEnhanceThumbnailSide + kFrameRoom + mv1_->captionHeight()));
  mv1_->setFixedSize(625, std::max(417, 2 * mv1_->cellSize().height() + 3 * kGap + 2 * mv1_->frameWidth()));
  v->addWidget(mv1_);

  buttonsOrWait_ = new QStackedWidget(this);
  auto* buttons = new QWidget(buttonsOrWait_);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  auto* choose = new QPushButton(QStringLiteral("Выбрать вариант улучшения"), buttons);
  choose->setObjectName(QStringLiteral("sButton1"));
  choose->setDefault(true);
  auto* close = new QPushButton(QStringLiteral("Закрыть"), buttons);
  close->setObjectName(QStringLiteral("sButton2"));
  row->addStretch(1);
  row->addWidget(choose);
  row->addWidget(close);
  buttonsOrWait_->addWidget(buttons);
  buttonsOrWait_->addWidget(waitPanel(kEnhanceWorkingPanel, buttonsOrWait_));
  buttonsOrWait_->setFixedHeight(choose->sizeHint().height() + 8);
  v->addWidget(buttonsOrWait_);
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(choose, &QPushButton::clicked, this, &EnhanceDialog::choose);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(mv1_, &ThumbnailStrip::activated, this, [this](int) { this->choose(); });
}

EnhanceDialog::~EnhanceDialog() {
  generation_->fetch_add(1);
  jobs_.cancel();
  jobs_.wait();
}

void EnhanceDialog::showEvent(QShowEvent* event) {
  if (parentWidget() != nullptr) move(parentWidget()->window()->geometry().center() - rect().center());
  QDialog::showEvent(event);
  buildThumbnails();
}

void EnhanceDialog::buildThumbnails() {
  const quint64 generation = generation_->fetch_add(1) + 1;
  jobs_.cancel();
  buttonsOrWait_->setCurrentIndex(0);
  mv1_->clear();
  const Bitmap& current = std::as_const(tool_.studio()).image().current().bitmap;
  if (current.empty()) return;
  setWindowTitle(QString::fromUtf8(kEnhanceWorkingTitle));
  // Every variant starts from the same 200-pixel copy; each slot shows it until its own is ready. The
  // corrections run side by side and appear one by one; the result is that of one after another.
  auto base = std::make_shared<const Bitmap>(enhanceThumbnailBase(current));
  for (int i = 0; i < kEnhanceVariantCount; ++i) mv1_->addPicture(*base, text(kEnhanceCaptions[static_cast<std::size_t>(i)]));
  pending_ = kEnhanceVariantCount - 1;
  // The selection rests on the last variant, as the one-after-another fill leaves it.
  mv1_->setSelectedIndex(kEnhanceFinalSelection);
  auto counter = generation_;
  for (int i = 1; i < kEnhanceVariantCount; ++i) {
    jobs_.run([this, counter, generation, base, i] {
      if (counter->load() != generation) return;
      Bitmap t;
      t.assign(*base);
      try {
        applyEnhanceVariant(t, i);
      } catch (const Cancelled&) {
        return;
      }
      const QImage picture =
          QImage(t.data(), t.width(), t.height(), static_cast<qsizetype>(t.stride()), QImage::Format_BGR888).copy();
      QMetaObject::invokeMethod(this, [this, counter, generation, i, picture] {
        if (counter->load() != generation) return;
        mv1_->setPicture(i, picture);
        if (--pending_ == 0) {
          setWindowTitle(QString::fromUtf8(kEnhanceTitle));
          emit thumbnailsReady();
        }
      }, Qt::QueuedConnection);
    });
  }
}

void EnhanceDialog::choose() {
  const int selected = mv1_->selectedIndex();
  if (selected < 0 || tool_.studio().busy()) return;
  buttonsOrWait_->setCurrentIndex(1);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // the panel is painted first
  tool_.applyEnhance(selected);
  buttonsOrWait_->setCurrentIndex(0);
  accept();
}

}  // namespace virmeya

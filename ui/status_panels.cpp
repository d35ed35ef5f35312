// StatusPanels: fixed-width panels laid out by hand; the last one takes what is left, as a status bar's
// last panel does.
#include "ui/status_panels.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>

namespace virmeya {

StatusPanels::StatusPanels(QWidget* parent) : QStatusBar(parent) {
  setObjectName("Stata");
  setSizeGripEnabled(false);
  setFixedHeight(24);
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("StataPanel%1").arg(i));
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setIndent(4);
    panels_[i] = label;
  }
  wait_ = new QProgressBar(this);
  wait_->setObjectName("WAIT");
  wait_->setRange(0, 100);
  wait_->setValue(0);
  wait_->setTextVisible(false);
  wait_->hide();
  cancel_ = new QToolButton(this);
  cancel_->setObjectName("WaitCancel");
  cancel_->setText(QStringLiteral("×"));
  cancel_->setToolTip(QStringLiteral("Прервать операцию (Esc)"));
  cancel_->setAutoRaise(true);
  cancel_->hide();
  connect(cancel_, &QToolButton::clicked, this, &StatusPanels::cancelRequested);
  layoutPanels();
}

void StatusPanels::setPanelText(int index, const QString& text) {
  texts_.at(static_cast<std::size_t>(index)) = text;
  if (index == 0) {
    showHint();
    return;
  }
  panel(index)->setText(text);
  layoutPanels();
}

void StatusPanels::showHint() {
  // A hint too long for its panel ends in "…"; the whole text is the panel's tooltip.
  QLabel* label = panels_[0];
  const QString& text = texts_[0];
  const int room = label->contentsRect().width() - label->indent() - 2;
  const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0));
  label->setText(shown);
  label->setToolTip(shown == text ? QString() : text);
}

void StatusPanels::setProgress(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent >= 100) {
    wait_->setValue(0);
    wait_->hide();
    cancel_->hide();
    return;
  }
  wait_->setValue(percent);
  wait_->raise();
  wait_->show();
  if (cancellable_) {
    cancel_->raise();
    cancel_->show();
  }
}

void StatusPanels::setCancellable(bool on) {
  cancellable_ = on;
  cancel_->setVisible(on && wait_->isVisible());
  layoutPanels();
}

void StatusPanels::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  layoutPanels();
}

void StatusPanels::layoutPanels() {
  // The size and zoom panels are as wide as their texts need (the size panel at most its own
  // width); the hint panel takes the rest of the window, so long hints are cut as late as possible.
  auto textWidth = [this](int i) { return panels_[i]->fontMetrics().horizontalAdvance(texts_[i]) + 16; };
  const int sizeWidth = std::clamp(textWidth(1), kPanelWidths[2], kPanelWidths[1]);
  const int zoomWidth = std::max(kPanelWidths[2], textWidth(2));
  const int hintWidth = std::max(width() - sizeWidth - zoomWidth, 100);
  const int widths[] = {hintWidth, sizeWidth, std::max(zoomWidth, width() - hintWidth - sizeWidth)};
  const int h = height();
  int x = 0;
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    panels_[i]->setGeometry(x, 1, widths[i] - 2, h - 2);
    x += widths[i];
  }
  // The cancel button takes a square at the right end; WAIT the rest.
  const int button = cancellable_ ? h : 0;
  wait_->setGeometry(0, 0, width() - button, h);
  cancel_->setGeometry(width() - h, 0, h, h);
  showHint();
}

}  // namespace virmeya

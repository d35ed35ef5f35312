// StatusPanels: the status bar Stata — three panels (hint, photo size, zoom) and the progress bar WAIT
// that covers all of them while a job runs, with a small cancel button at its right end.
#pragma once

#include <QStatusBar>

#include <array>

class QLabel;
class QProgressBar;
class QToolButton;

namespace virmeya {

class StatusPanels : public QStatusBar {
  Q_OBJECT

 public:
  static constexpr std::array<int, 3> kPanelWidths{620, 150, 50};

  explicit StatusPanels(QWidget* parent = nullptr);

  QLabel* panel(int index) const { return panels_.at(static_cast<std::size_t>(index)); }
  // The whole text of a panel; the hint panel may show it shortened with "…" when it does not fit.
  QString panelText(int index) const { return texts_.at(static_cast<std::size_t>(index)); }
  QProgressBar* progressBar() const { return wait_; }
  QToolButton* cancelButton() const { return cancel_; }
  void setPanelText(int index, const QString& text);
  // Shows WAIT at `percent`; 100 returns it to 0 and hides it.
  void setProgress(int percent);
  // Whether the cancel button shows beside WAIT while it is shown.
  void setCancellable(bool on);

 signals:
  void cancelRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutPanels();
  void showHint();

  std::array<QLabel*, 3> panels_{};
  std::array<QString, 3> texts_;
  QProgressBar* wait_ = nullptr;
  QToolButton* cancel_ = nullptr;
  bool cancellable_ = false;
};

}  // namespace virmeya

// JobIndicator: the window's side of the studio's job. While a job runs WAIT shows its progress
// with the cancel button beside it, Esc or the button cancels it, and every other key, click and
// wheel turn is held back, so nothing changes what the job reads; the window still repaints.
#pragma once

#include <QObject>

class QTimer;

namespace virmeya {

class Job;
class StatusPanels;

class JobIndicator : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPollMs = 40;  // how often WAIT follows the job's progress

  JobIndicator(Job& job, StatusPanels& status, QObject* parent);
  ~JobIndicator() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void runningChanged(bool running);
  bool isCancelControl(QObject* watched) const;

  Job& job_;
  StatusPanels& status_;
  QTimer* poll_ = nullptr;
  bool filtering_ = false;
};

}  // namespace virmeya

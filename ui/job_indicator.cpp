// The job's progress on WAIT, its cancellation, and the input held back while it runs.
#include "ui/job_indicator.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

#include "ui/status_panels.h"
#include "workspace/job.h"

namespace virmeya {

JobIndicator::JobIndicator(Job& job, StatusPanels& status, QObject* parent)
    : QObject(parent), job_(job), status_(status), poll_(new QTimer(this)) {
  poll_->setInterval(kPollMs);
  // Every kPollMs (40 ms) while the timer runs, WAIT is set to the job's current percent.
  connect(poll_, &QTimer::timeout, this, [this] { status_.setProgress(job_.percent()); });
  connect(&job_, &Job::runningChanged, this, &JobIndicator::runningChanged);
  // The status panels' cancel request goes to the job directly, with no step through this object.
  connect(&status_, &StatusPanels::cancelRequested, &job_, &Job::cancel);
}

JobIndicator::~JobIndicator() {
  // Only a filter still in place is removed; filtering_ tells whether runningChanged left one
  // installed.
  if (filtering_) qApp->removeEventFilter(this);
}

void JobIndicator::runningChanged(bool running) {
  // A repeated signal with the same state returns here, so the filter is installed once and each
  // setOverrideCursor is matched by one restoreOverrideCursor.
  if (running == filtering_) return;
  filtering_ = running;
  status_.setCancellable(running);
  if (running) {
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    status_.setProgress(0);
    poll_->start();
  } else {
    poll_->stop();
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
    status_.setProgress(100);
  }
}

bool JobIndicator::isCancelControl(QObject* watched) const {
  QToolButton* cancel = status_.cancelButton();
  return watched == cancel || (cancel && watched->isWidgetType() && cancel->isAncestorOf(static_cast<QWidget*>(watched)));
}

bool JobIndicator::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Taken here, a key never reaches the menus' shortcuts; it arrives as a key press instead.
      event->accept();
      return true;
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) job_.cancel();
      return true;
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      // Clicks reach only the cancel button or a widget inside it; anywhere else they are
      // swallowed.
      return !isCancelControl(watched);
    default:
      // Every other event passes on, paint and timer events included, so the window repaints and
      // the poll keeps WAIT current.
      return false;
  }
}

}  // namespace virmeya

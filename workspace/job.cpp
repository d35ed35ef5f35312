// The job's run: the work on the executor bound to the job's cancellation, its end posted back.
#include "workspace/job.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>

namespace virmeya {

Job::Job(QObject* parent) : QObject(parent) {}

Job::~Job() {
  progress_.requestCancel();
  tasks_.wait();
}

bool Job::start(std::function<void(Progress&)> work, std::function<void(bool)> end) {
  if (running_) return false;
  running_ = true;
  progress_.resetCancel();
  progress_.finish();
  emit runningChanged(true);
  tasks_.run([this, work = std::move(work), end = std::move(end)] {
    {
      const CancelScope scope(progress_.cancelFlag());
      try {
        work(progress_);
      } catch (const std::exception&) {
        // The work reports its own failures; what escapes is a cancelled run leaving early.
      }
    }
    progress_.finish();
    // The destructor waits for this task, so `this` is alive while the end is posted; a posted end
    // whose job has gone is dropped by the event loop.
    QMetaObject::invokeMethod(this, [this, end] {
      // Decided here, on the window's thread: a cancel that comes before the result is shown
      // always wins, even when the work had already finished.
      const bool cancelled = progress_.cancelRequested();
      running_ = false;
      if (end) end(cancelled);
      emit runningChanged(false);
      emit finished(cancelled);
    }, Qt::QueuedConnection);
  });
  return true;
}

void Job::cancel() {
  if (running_) progress_.requestCancel();
}

int Job::percent() const {
  if (!progress_.visible()) return 0;
  return std::clamp(progress_.position() * 100 / std::max(1, progress_.maximum()), 0, 99);
}

}  // namespace virmeya

// Job: one long operation of the window (Apply, and every later command that takes seconds) run on
// the executor. Its Progress feeds the bar WAIT and carries the cancellation; when the work has
// returned, the job's end runs on the thread that started it, through the event loop, so the
// window never waits and never spins a nested event loop.
#pragma once

#include <QObject>

#include <functional>

#include "algorithms/progress.h"
#include "imaging/parallel.h"

namespace virmeya {

class Job : public QObject {
  Q_OBJECT

 public:
  explicit Job(QObject* parent = nullptr);
  ~Job() override;  // cancels a run under way and waits for its work to return

  // Runs `work` on the executor; false, and nothing runs, while a run is under way. The work reports
  // to the Progress it gets; parallelRows and throwIfCancelled() stop it early once cancelled.
  // Afterwards `end(cancelled)` runs on this object's thread, then finished(cancelled) is emitted.
  // A run counts as cancelled when cancel() came before its end ran.
  bool start(std::function<void(Progress&)> work, std::function<void(bool cancelled)> end);
  // From start() until the end has run.
  bool running() const { return running_; }
  // Asks the run to stop; its end still follows, with cancelled = true.
  void cancel();
  const Progress& progress() const { return progress_; }
  // The bar's position in percent (0 … 99 while running).
  int percent() const;
  // Blocks until the work has returned (its end is still delivered by the event loop).
  void waitForWork() { tasks_.wait(); }

 signals:
  void runningChanged(bool running);
  void finished(bool cancelled);

 private:
  Progress progress_;
  bool running_ = false;
  TaskGroup tasks_;  // last: destroyed, and so waited for, first
};

}  // namespace virmeya

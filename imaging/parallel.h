// The program's one executor: a oneTBB pool created on first use. parallelRows splits pixel rows over
// it; jobs (long operations started from the window) run on it; routines never start threads.
// Nested calls (a job whose routine calls parallelRows, a thumbnail job on a strip) share the same
// workers, so the machine is never oversubscribed.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

namespace virmeya {

// The number of threads parallelRows may use where it is called: the executor's size (the
// VIRMEYA_THREADS environment variable, read once, else the processor count), or the limit of an
// enclosing withThreadLimit().
int workerCount();

// Told that `rows` more rows of a picture are finished, from whichever band finished them, so it
// must be safe to call from any thread. Long operations take one (empty: nobody counts) so the
// progress bar of the run that started them can follow their rows.
using RowsDone = std::function<void(int rows)>;

// Runs band(y0, y1) over disjoint bands covering [0, rows). Use it only where the result does not
// depend on the order of rows or on where the bands fall. Bands smaller than minRows are not split
// further. Inside a cancellable run a cancelled request skips the bands not yet started and throws
// Cancelled once the running ones have returned.
void parallelRows(int rows, const std::function<void(int y0, int y1)>& band, int minRows = 32);

// Runs `work` on the calling thread with every parallelRows inside it limited to `threads` threads
// (1: the sequential reference). Results must not depend on it; the tests check that they do not.
void withThreadLimit(int threads, const std::function<void()>& work);

// Starts `task` on the executor and returns at once. The task runs isolated: while it waits inside
// parallelRows its thread takes only its own bands, never another task.
void runDetached(std::function<void()> task);

// Detached tasks whose owner must outlive them: the destructor cancels and waits. cancel() drops the
// tasks not yet started and cancels the running ones (they see cancellationRequested()); tasks run
// after it are not affected.
class TaskGroup {
 public:
  TaskGroup();
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  void run(std::function<void()> task);
  void cancel();
  void wait();  // until every task run so far has returned

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::shared_ptr<std::atomic<bool>> cancelled_;  // of the tasks run since the last cancel()
};

// Work started beside the calling thread, which goes on with its own: a free worker takes it, else
// the caller runs it when it waits. Safe from any thread, a worker included (nothing waits for a
// worker that might never come). The destructor waits.
class SideTask {
 public:
  explicit SideTask(std::function<void()> task);
  ~SideTask();
  SideTask(const SideTask&) = delete;
  SideTask& operator=(const SideTask&) = delete;
  void wait();

 private:
  struct Group;
  std::unique_ptr<Group> group_;
};

// ---- cancellation

// What a cancelled run throws out of parallelRows or throwIfCancelled().
class Cancelled : public std::runtime_error {
 public:
  Cancelled() : std::runtime_error("Операция отменена") {}
};

// Binds the calling thread (and every band parallelRows starts from it) to a cancellation flag
// until the scope ends. Scopes nest; null binds nothing.
class CancelScope {
 public:
  explicit CancelScope(const std::atomic<bool>* flag) noexcept;
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// True when the run the calling thread works for was cancelled.
bool cancellationRequested() noexcept;
// Throws Cancelled when cancellationRequested(): for the sequential loops of a long routine.
void throwIfCancelled();

}  // namespace virmeya

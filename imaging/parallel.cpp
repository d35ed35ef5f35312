// The executor over oneTBB. Two arenas share one set of workers: `calls` takes the threads that call
// parallelRows from outside (the window's thread, the command line's main thread), with a slot kept
// for them so that drawing never waits behind a job; `jobs` holds the detached tasks, and with no
// slot kept for outside threads a job gets every worker while the window's thread sleeps.
#include "imaging/parallel.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace virmeya {

namespace {

int threadsFromEnvironment() {
  if (const char* text = std::getenv("VIRMEYA_THREADS")) {
    const int v = std::atoi(text);
    if (v > 0) return v;
  }
  return std::max(1, tbb::info::default_concurrency());
}

struct Executor {
  explicit Executor(int n)
      : threads(n),
        // n workers: a job alone uses them all; an outside caller adds itself to at most n − 1.
        workers(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(n) + 1),
        calls(n, 1),
        jobs(n, 0) {
    calls.initialize();
    jobs.initialize();
  }
  int threads;
  tbb::global_control workers;
  tbb::task_arena calls;
  tbb::task_arena jobs;
};

Executor& executor() {
  static Executor instance(threadsFromEnvironment());
  return instance;
}

bool insideArena() { return tbb::this_task_arena::current_thread_index() != tbb::task_arena::not_initialized; }

thread_local const std::atomic<bool>* tCancelFlag = nullptr;

}  // namespace

CancelScope::CancelScope(const std::atomic<bool>* flag) noexcept : previous_(tCancelFlag) {
  if (flag) tCancelFlag = flag;
}

CancelScope::~CancelScope() { tCancelFlag = previous_; }

bool cancellationRequested() noexcept { return tCancelFlag && tCancelFlag->load(std::memory_order_relaxed); }

void throwIfCancelled() {
  if (cancellationRequested()) throw Cancelled();
}

int workerCount() {
  if (insideArena()) return tbb::this_task_arena::max_concurrency();
  return executor().threads;
}

void parallelRows(int rows, const std::function<void(int, int)>& band, int minRows) {
  if (rows <= 0) return;
  throwIfCancelled();
  minRows = std::max(1, minRows);
  const int threads = workerCount();
  if (threads == 1 || rows < 2 * minRows) {
    band(0, rows);
    throwIfCancelled();
    return;
  }
  // A few bands per thread balance the load; more would repeat the set-up of routines that prime
  // a window of rows at each band's start.
  const int grain = std::max(minRows, rows / (4 * threads));
  const std::atomic<bool>* flag = tCancelFlag;
  auto run = [&] {
    tbb::parallel_for(
        tbb::blocked_range<int>(0, rows, static_cast<std::size_t>(grain)),
        [&](const tbb::blocked_range<int>& r) {
          const CancelScope scope(flag);
          if (cancellationRequested()) return;
          band(r.begin(), r.end());
        },
        tbb::simple_partitioner());
  };
  if (insideArena()) {
    run();
  } else {
    executor().calls.execute(run);
  }
  throwIfCancelled();
}

void withThreadLimit(int threads, const std::function<void()>& work) {
  tbb::task_arena arena(std::max(1, threads), 1);
  arena.execute(work);
}

void runDetached(std::function<void()> task) {
  executor().jobs.enqueue([task = std::move(task)] { tbb::this_task_arena::isolate(task); });
}

struct TaskGroup::State {
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;
};

TaskGroup::TaskGroup() : state_(std::make_shared<State>()), cancelled_(std::make_shared<std::atomic<bool>>(false)) {}

TaskGroup::~TaskGroup() {
  cancel();
  wait();
}

void TaskGroup::run(std::function<void()> task) {
  {
    const std::lock_guard lock(state_->mutex);
    ++state_->running;
  }
  runDetached([state = state_, cancelled = cancelled_, task = std::move(task)] {
    if (!cancelled->load(std::memory_order_relaxed)) {
      const CancelScope scope(cancelled.get());
      try {
        task();
      } catch (...) {
        // A task reports its own failures; a cancelled one may leave by Cancelled.
      }
    }
    const std::lock_guard lock(state->mutex);
    if (--state->running == 0) state->idle.notify_all();
  });
}

void TaskGroup::cancel() {
  cancelled_->store(true, std::memory_order_relaxed);
  cancelled_ = std::make_shared<std::atomic<bool>>(false);
}

void TaskGroup::wait() {
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(lock, [&] { return state_->running == 0; });
}

struct SideTask::Group {
  tbb::task_group group;
  bool waited = false;
};

SideTask::SideTask(std::function<void()> task) : group_(std::make_unique<Group>()) {
  group_->group.run([task = std::move(task)] {
    try {
      task();
    } catch (...) {
      // A side task reports its own failures.
    }
  });
}

SideTask::~SideTask() { wait(); }

void SideTask::wait() {
  if (group_->waited) return;
  group_->waited = true;
  group_->group.wait();
}

}  // namespace virmeya

// The executor: every row exactly once at any thread limit, nesting, cancellation between bands and
// detached tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/parallel.h"

namespace virmeya {
namespace {

// Counts how often each row is visited.
std::vector<int> visits(int rows, int minRows) {
  std::vector<std::atomic<int>> seen(static_cast<std::size_t>(rows));
  parallelRows(rows, [&](int y0, int y1) {
    EXPECT_LE(0, y0);
    EXPECT_LT(y0, y1);
    EXPECT_LE(y1, rows);
    for (int y = y0; y < y1; ++y) seen[static_cast<std::size_t>(y)].fetch_add(1);
  }, minRows);
  std::vector<int> out;
  for (auto& s : seen) out.push_back(s.load());
  return out;
}

TEST(Executor, EveryRowOnceAtEveryLimit) {
  for (int threads : {1, 2, 3, 8}) {
    withThreadLimit(threads, [&] {
      EXPECT_EQ(workerCount(), threads);
      for (const auto& [rows, minRows] : std::vector<std::pair<int, int>>{{1, 32}, {63, 32}, {64, 32}, {1000, 1}, {4001, 32}}) {
        const std::vector<int> seen = visits(rows, minRows);
        EXPECT_EQ(seen, std::vector<int>(static_cast<std::size_t>(rows), 1)) << rows << " rows, " << threads << " threads";
      }
    });
  }
  // Outside any limit the executor's own size applies again.
  EXPECT_GE(workerCount(), 1);
}

TEST(Executor, OneThreadRunsOnTheCaller) {
  const auto caller = std::this_thread::get_id();
  withThreadLimit(1, [&] {
    parallelRows(10000, [&](int, int) { EXPECT_EQ(std::this_thread::get_id(), caller); }, 1);
  });
}

TEST(Executor, NestedCallsCoverEverything) {
  std::atomic<long> total{0};
  parallelRows(64, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      parallelRows(100, [&](int x0, int x1) { total.fetch_add(x1 - x0); }, 4);
    }
  }, 1);
  EXPECT_EQ(total.load(), 6400);
}

TEST(Executor, ExceptionsReachTheCaller) {
  EXPECT_THROW(parallelRows(1000, [](int y0, int) { if (y0 > 0) throw std::runtime_error("band"); }, 8), std::runtime_error);
}

TEST(Executor, CancelledRunSkipsBandsAndThrows) {
  for (int threads : {1, 2}) {
    std::atomic<bool> flag{false};
    std::atomic<int> rowsDone{0};
    withThreadLimit(threads, [&] {
      const CancelScope scope(&flag);
      EXPECT_FALSE(cancellationRequested());
      // The first band to run cancels; the bands not started by then are skipped.
      EXPECT_THROW(parallelRows(100000, [&](int y0, int y1) {
        flag.store(true);
        rowsDone.fetch_add(y1 - y0);
      }, 1), Cancelled);
      EXPECT_TRUE(cancellationRequested());
      EXPECT_THROW(throwIfCancelled(), Cancelled);
    });
    if (threads > 1) {
      EXPECT_LT(rowsDone.load(), 100000);
    }
    // The scope has ended: the thread is no longer bound to the flag.
    EXPECT_FALSE(cancellationRequested());
  }
}

TEST(Executor, DetachedTasksRunWithTheirBands) {
  std::mutex m;
  std::condition_variable cv;
  int finished = 0;
  std::atomic<long> total{0};
  for (int i = 0; i < 4; ++i) {
    runDetached([&] {
      parallelRows(1000, [&](int y0, int y1) { total.fetch_add(y1 - y0); }, 8);
      const std::lock_guard lock(m);
      ++finished;
      cv.notify_all();
    });
  }
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return finished == 4; });
  EXPECT_EQ(total.load(), 4000);
}

TEST(Executor, TaskGroupCancelStopsItsTasksAndSparesLaterOnes) {
  std::atomic<int> ran{0}, cancelledInside{0};
  std::atomic<bool> started{false};
  {
    TaskGroup group;
    // A task that runs bands until its group is cancelled.
    group.run([&] {
      started = true;
      try {
        while (true) parallelRows(64, [](int, int) { std::this_thread::yield(); }, 1);
      } catch (const Cancelled&) {
        cancelledInside.fetch_add(1);
        throw;
      }
    });
    while (!started.load()) std::this_thread::yield();
    group.cancel();
    group.wait();
    EXPECT_EQ(cancelledInside.load(), 1);
    // Tasks run after the cancel are not affected.
    for (int i = 0; i < 8; ++i) group.run([&] { ran.fetch_add(1); });
    group.wait();
    EXPECT_EQ(ran.load(), 8);
    // The destructor cancels what is still running and waits for it.
    started = false;
    group.run([&] {
      started = true;
      while (!cancellationRequested()) std::this_thread::yield();
      cancelledInside.fetch_add(1);
    });
    while (!started.load()) std::this_thread::yield();
  }
  EXPECT_EQ(cancelledInside.load(), 2);
}

TEST(Executor, SideTasksRunEvenWhenNoWorkerIsFree) {
  // From the caller's thread, and from inside a one-thread arena where only the waiting caller can
  // run them: every task runs once and the waits return.
  std::atomic<int> ran{0};
  {
    SideTask side([&] { ran.fetch_add(1); });
    side.wait();
  }
  withThreadLimit(1, [&] {
    parallelRows(4, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) SideTask side([&] { ran.fetch_add(1); });
    }, 1);
  });
  EXPECT_EQ(ran.load(), 5);
}

}  // namespace
}  // namespace virmeya

// The cursor refresh thread: refreshes only while wanted, stops when asked.
#include "app/cursor_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Counts calls and lets the test wait for a number of them.
struct Counter {
  std::mutex m;
  std::condition_variable cv;
  int n = 0;
  void Hit() {
    std::lock_guard<std::mutex> l(m);
    ++n;
    cv.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, std::chrono::seconds(20), [&] { return n >= count; });
  }
};

TEST(CursorThread, RefreshesRepeatedlyWhileWanted) {
  Counter refreshes;
  auto t = std::make_unique<TCursorThread>([] { return true; }, [&] { refreshes.Hit(); });
  EXPECT_TRUE(refreshes.WaitFor(3));
  // Stopping joins the thread; the counter it wrote stays valid after.
  t.reset();
  std::lock_guard<std::mutex> l(refreshes.m);
  EXPECT_GE(refreshes.n, 3);
}

TEST(CursorThread, AsksAgainButDoesNotRefreshWhileNotWanted) {
  Counter asks;
  std::atomic<int> refreshes{0};
  std::atomic<bool> wanted{false};
  TCursorThread t(
      [&] {
        asks.Hit();
        return wanted.load();
      },
      [&] { ++refreshes; });
  ASSERT_TRUE(asks.WaitFor(2));
  EXPECT_EQ(refreshes.load(), 0);
  wanted = true;
  // The idle wait ends within one idle period; then it refreshes.
  ASSERT_TRUE(asks.WaitFor(4));
  EXPECT_GT(refreshes.load(), 0);
}

}  // namespace

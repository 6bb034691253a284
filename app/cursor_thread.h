#pragma once
// The cursor refresh thread: while the display draws the cursor into the
// frames it shows, the cursor has to follow the pointer between frames (the
// game may draw only a few frames a second when nothing moves). Every 16 ms
// it asks whether a refresh is wanted and runs it; when none is wanted it
// looks again after 250 ms.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TCursorThread {
 public:
  // `wanted` and `refresh` run on the thread; both must be safe to call
  // from it for as long as the thread lives.
  TCursorThread(std::function<bool()> wanted, std::function<void()> refresh);
  // Stops the thread and waits for it (at most one refresh).
  ~TCursorThread();
  TCursorThread(const TCursorThread&) = delete;
  TCursorThread& operator=(const TCursorThread&) = delete;

  static constexpr int kRefreshMs = 16;
  static constexpr int kIdleMs = 250;

 private:
  void Run();
  std::function<bool()> wanted_;
  std::function<void()> refresh_;
  std::mutex mutex_;
  std::condition_variable stopSignal_;
  bool stop_ = false;
  std::thread thread_;
};

#include "app/cursor_thread.h"

#include <chrono>

TCursorThread::TCursorThread(std::function<bool()> wanted, std::function<void()> refresh)
    : wanted_(std::move(wanted)), refresh_(std::move(refresh)), thread_([this] { Run(); }) {}

TCursorThread::~TCursorThread() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stop_ = true;
  }
  stopSignal_.notify_all();
  thread_.join();
}

void TCursorThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    lock.unlock();
    // Real time, not the game's clock: the pointer moves in real time even
    // while a replay runs the game on a virtual clock.
    bool refreshing = wanted_ && wanted_();
    if (refreshing && refresh_) refresh_();
    lock.lock();
    // Waking on the stop request ends the wait at once.
    stopSignal_.wait_for(lock, std::chrono::milliseconds(refreshing ? kRefreshMs : kIdleMs), [this] { return stop_; });
  }
}

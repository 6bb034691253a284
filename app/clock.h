#pragma once
// TClock: a pausable millisecond clock on top of the platform time. It starts
// paused; the first Resume starts it at 0.
#include <cstdint>

class TClock {
 public:
  int32_t Now() const;
  void Set(int32_t t);
  // True when it was already paused.
  bool Pause();
  // Milliseconds spent paused (0 when it was running or on the first start).
  int32_t Resume();
  void Reset();
  bool IsPaused() const { return paused_; }
  bool IsStarted() const { return started_; }

 private:
  uint32_t startStamp_ = 0;
  int32_t base_ = 0;
  int32_t frozen_ = 0;
  int32_t pausedTotal_ = 0;
  bool paused_ = true;
  bool started_ = false;
};

// Platform time in milliseconds as the game sees it (see TPlatform).
int32_t PlatformTimeMs();

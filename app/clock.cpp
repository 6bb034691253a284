/*
 * Now derives running time as the base, plus platform time elapsed since Set, minus the total time
 * spent paused. Pause freezes that value. Resume adds the length of the pause to the paused total,
 * except that the first Resume starts the clock at 0.
 */
#include "app/clock.h"

#include "app/platform_time.h"

int32_t PlatformTimeMs() { return static_cast<int32_t>(GamePlatformTime()); }

int32_t TClock::Now() const {
  if (paused_) return frozen_;
  return static_cast<int32_t>(static_cast<uint32_t>(base_) + GamePlatformTime() -
                              static_cast<uint32_t>(pausedTotal_) - startStamp_);
}

void TClock::Set(int32_t t) {
  startStamp_ = GamePlatformTime();
  base_ = frozen_ = t;
  pausedTotal_ = 0;
}

bool TClock::Pause() {
  if (paused_) return true;
  frozen_ = Now();
  paused_ = true;
  return false;
}

int32_t TClock::Resume() {
  if (!paused_) return 0;
  paused_ = false;
  if (!started_) {
    started_ = true;
    Set(0);
    return 0;
  }
  int32_t spent = Now() - frozen_;
  pausedTotal_ += spent;
  return spent;
}

void TClock::Reset() {
  Set(0);
  paused_ = true;
}

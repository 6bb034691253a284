#include "app/task.h"

#include "app/clock.h"

TAnimTask::TAnimTask(TClock* clock) : clock_(clock) { due = Now(); }

int32_t TAnimTask::Now() const { return clock_ ? clock_->Now() : PlatformTimeMs(); }

namespace {

// Millisecond times wrap: sums and differences are taken modulo 2^32 and
// read back as signed, so "a - b > 0" means "a is later than b" across the
// wrap (and no signed overflow occurs).
int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapDiff(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

bool TAnimTask::ShouldRun(int phase) {
  if (phase == 1) return onDraw;
  return due != -1 && WrapDiff(Now(), due) >= 0;
}

void TAnimTask::Schedule(int32_t delay, bool repeat, bool fromNowFlag, bool catchUpFlag) {
  fromNow = fromNowFlag;
  catchUp = catchUpFlag;
  int32_t base = fromNow ? Now() : (due == -1 ? Now() : due);
  due = WrapAdd(base, delay);
  period = repeat ? delay : 0;
}

int32_t TAnimTask::TimeSinceDue() const { return due == -1 ? -1 : WrapDiff(Now(), due); }

void TAnimTask::Stop() {
  due = -1;
  onDraw = false;
}

void TAnimTask::SetClock(TClock* clock) {
  // Keep the task as far from its due time as it was: since = now - due on
  // the old clock, so due = now - since on the new one.
  int32_t since = TimeSinceDue();
  clock_ = clock;
  if (due != -1) due = WrapDiff(Now(), since);
}

bool TAnimTask::DoTask() {
  int32_t now = Now();
  if (WrapDiff(now, due) > 1000) due = now;  // drop a backlog of more than a second
  bool result;
  for (;;) {
    due = WrapAdd(fromNow ? now : due, period);
    result = Animate();
    // Catch up one period at a time while the task is still scheduled and
    // behind; without a period (or once stopped) there is nothing to step.
    if (!result || !catchUp || period <= 0 || due == -1 || WrapDiff(now, due) <= 0) break;
  }
  return result;
}

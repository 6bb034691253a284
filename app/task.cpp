#include "app/task.h"

#include "app/clock.h"

TAnimTask::TAnimTask(TClock* clock) : clock_(clock) { due = Now(); }

int32_t TAnimTask::Now() const { return clock_ ? clock_->Now() : PlatformTimeMs(); }

bool TAnimTask::ShouldRun(int phase) {
  if (phase == 1) return onDraw;
  // Signed difference so the wrap of the millisecond counter is harmless.
  return due != -1 && static_cast<int32_t>(static_cast<uint32_t>(Now()) - static_cast<uint32_t>(due)) >= 0;
}

void TAnimTask::Schedule(int32_t delay, bool repeat, bool fromNowFlag, bool catchUpFlag) {
  fromNow = fromNowFlag;
  catchUp = catchUpFlag;
  int32_t base = fromNow ? Now() : (due == -1 ? Now() : due);
  due = base + delay;
  period = repeat ? delay : 0;
}

int32_t TAnimTask::TimeSinceDue() const { return due == -1 ? -1 : Now() - due; }

void TAnimTask::Stop() {
  due = -1;
  onDraw = false;
}

void TAnimTask::SetClock(TClock* clock) {
  // Keep the task as far from its due time as it was: since = now - due on
  // the old clock, so due = now - since on the new one.
  int32_t since = TimeSinceDue();
  clock_ = clock;
  if (due != -1) due = Now() - since;
}

bool TAnimTask::DoTask() {
  int32_t now = Now();
  if (now - due > 1000) due = Now();  // drop a backlog of more than a second
  bool result;
  do {
    due = fromNow ? now + period : due + period;
    result = Animate();
  } while (result && catchUp && due < now);
  return result;
}

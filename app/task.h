#pragma once
// Units of scheduled work, ticked by task lists in two phases: 0 (logic) and
// 1 (draw).
#include <cstdint>

class TClock;

class TTask {
 public:
  virtual ~TTask() = default;
  virtual bool ShouldRun(int phase) { return true; }
  // true keeps the task; false finishes it and its list deletes it.
  virtual bool DoTask() = 0;
};

// A task with a due time on a clock (none: platform time).
class TAnimTask : public TTask {
 public:
  explicit TAnimTask(TClock* clock = nullptr);

  bool ShouldRun(int phase) override;
  bool DoTask() override;
  // The work of one period; true keeps the task.
  virtual bool Animate() = 0;

  void Schedule(int32_t delay, bool repeat, bool fromNow, bool catchUp);
  int32_t TimeSinceDue() const;
  void Stop();
  void SetClock(TClock* clock);
  int32_t Now() const;

  bool onDraw = false;
  int32_t due = -1;
  int32_t period = 0;
  bool fromNow = false;
  bool catchUp = false;

 private:
  TClock* clock_;
};

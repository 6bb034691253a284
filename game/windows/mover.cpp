/*
 * Moves a point toward its target with speed and acceleration, one update at a time.
 */
#include "game/windows/mover.h"

#include <cmath>

#include "game/adventure/debug_trace.h"

void tMover::Start(TVec2 from, TVec2 to, float speed, float accel) {
  current_ = from;
  target_ = to;
  speed_ = speed;
  accel_ = accel;
}

bool tMover::Update() {
  if (Arrived()) return true;
  speed_ += accel_;
  // Written with negations so that NaN values also take this branch.
  if (!(speed_ > 0) && !(accel_ > 0)) {
    // It would never move again.
    DebugTrace("tMover[%s]: speed %f and acceleration %f cannot move; arriving at once\n", owner_, speed_, accel_);
    current_ = target_;
    return true;
  }
  float dx = target_.x - current_.x, dy = target_.y - current_.y;
  float length = std::sqrt(dx * dx + dy * dy);
  // Example: 100 units away with speed 50 and acceleration 3, the first update moves 53 units and
  // the second arrives.
  if (length <= speed_) {
    current_ = target_;
    return true;
  }
  if (speed_ > 0) {
    current_.x += dx * speed_ / length;
    current_.y += dy * speed_ / length;
  }
  return Arrived();
}

#pragma once
// The scene's full-screen fade and its music-volume fade. Both move a value
// toward a target by at most a speed per step, landing on the target once
// it is within reach. The colour fade steps once per drawn frame (alpha,
// red, green, blue); the music volume once per update.
#include "gfx/geometry.h"
#include "gfx/vertex.h"

// `value` moved toward `target` by at most `speed` (a speed ≤ 0 or not a
// number leaves it where it is).
float StepToward(float value, float target, float speed);

struct tSceneFade {
  TColor color{0, 0, 0, 0};
  TColor target{0, 0, 0, 0};
  float speed = 0.025f;
  bool overHud = false;

  // One drawn frame's step of every component toward the target.
  void Step();
  bool Done() const;
  // Fills `rect` (screen pixels) with the colour when its alpha is not 0,
  // blended over what is drawn.
  void Fill(const TRect& rect) const;
};

struct tMusicFade {
  float current = 1;
  float target = 1;
  float speed = 0;

  void Step() { current = StepToward(current, target, speed); }
  bool Done() const { return current == target; }
};

// Draws untextured vertices (screen pixels) blended normally.
void DrawPlain(int primitive, TVertex* vertices, int count);

// A colour a script gave, made safe to draw: every component finite and
// within 0..1.
TColor SafeColor(TColor c);

#pragma once
// Numbers from description tables and scripts arrive as doubles of any
// size; widgets turn them into ints through these, so a huge, negative or
// NaN value becomes a bounded one instead of undefined behaviour.
#include <cmath>

// Truncates toward zero and clamps into [lo, hi]; NaN gives `fallback`.
inline int TruncatedInt(double value, int lo, int hi, int fallback) {
  if (std::isnan(value)) return fallback;
  if (value <= lo) return lo;
  if (value >= hi) return hi;
  return static_cast<int>(value);
}

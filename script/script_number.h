#pragma once
// Numbers from scripts are doubles, and engine code mostly wants integers.
// Casting NaN, an infinity or a value outside the target type's range is
// undefined behaviour, so script numbers are converted here: NaN becomes 0,
// other values are truncated toward zero and clamped to the target's range.
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

template <class T>
T ScriptNumberTo(double v) {
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
  using Limits = std::numeric_limits<T>;
  if constexpr (std::is_integral_v<T>) {
    if (std::isnan(v)) return 0;
    // Both bounds are exact or round away from zero as doubles, so a value
    // that passes them truncates into range.
    if (v <= static_cast<double>(Limits::min())) return Limits::min();
    if (v >= static_cast<double>(Limits::max())) return Limits::max();
    return static_cast<T>(v);
  } else {
    // Infinities and NaN exist in every floating type; finite values beyond
    // a narrower type's range become its largest finite value.
    if (std::isfinite(v) && v > static_cast<double>(Limits::max())) return Limits::max();
    if (std::isfinite(v) && v < static_cast<double>(Limits::lowest())) return Limits::lowest();
    return static_cast<T>(v);
  }
}

// The common case: a script number as an int.
inline int ScriptInt(double v) { return ScriptNumberTo<int>(v); }

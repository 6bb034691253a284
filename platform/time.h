#pragma once
// Millisecond time and sleeping. The time can be switched to a virtual clock
// (replays and tests): sleeping then advances the clock instead of waiting.
#include <cstdint>

namespace platform {

// Milliseconds on a 32-bit counter that wraps; compare with TimeDiff.
uint32_t TimeGetTime();
void SleepMs(uint32_t ms);

// Signed difference a - b, correct across the wrap of the counter.
inline int32_t TimeDiff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

void UseVirtualTime(bool on);
bool IsVirtualTime();
void AdvanceVirtualTime(uint32_t ms);
// Sets the virtual clock's reading (tests use it to reach the wrap).
void SetVirtualTime(uint32_t now);

}  // namespace platform

/*
 * Atomics hold the start, offset and halted time, so any thread may read or adjust them.
 */
#include "app/platform_time.h"

#include <atomic>

#include "platform/time.h"

namespace {
std::atomic<uint32_t> gStart{0};
std::atomic<int32_t> gOffset{0};
std::atomic<uint32_t> gHalted{0};
}  // namespace

uint32_t GamePlatformTime() {
  // All terms wrap modulo 2^32; an offset of -500 is cast to 4294966796 and so subtracts 500.
  return platform::TimeGetTime() + static_cast<uint32_t>(gOffset.load()) - gStart.load() - gHalted.load();
}
void SetPlatformTimeBase(uint32_t startTime) {
  gStart = startTime;
  gOffset = 0;
  gHalted = 0;
}
void AddPlatformTimeOffset(int32_t ms) { gOffset += ms; }
void AddHaltedTime(uint32_t ms) { gHalted += ms; }

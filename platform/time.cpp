/*
 * Serves two millisecond clocks behind one interface: CLOCK_MONOTONIC truncated to 32 bits, and a
 * virtual counter that is moved only by SleepMs, AdvanceVirtualTime and SetVirtualTime. gVirtual
 * chooses which of the two TimeGetTime reads.
 */
#include "platform/time.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {
std::atomic<bool> gVirtual{false};
std::atomic<uint32_t> gVirtualNow{0};

uint32_t RealNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}
}  // namespace

uint32_t TimeGetTime() { return gVirtual ? gVirtualNow.load() : RealNow(); }

void SleepMs(uint32_t ms) {
  if (gVirtual) {
    gVirtualNow += ms;
    return;
  }
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep writes the remaining time back into ts, so a sleep interrupted by a signal resumes
  // for only what is left.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void UseVirtualTime(bool on) {
  // Seeds the virtual clock from the real one, so switching clocks causes no jump in TimeGetTime.
  if (on && !gVirtual) gVirtualNow = RealNow();
  gVirtual = on;
}
bool IsVirtualTime() { return gVirtual; }
void AdvanceVirtualTime(uint32_t ms) { gVirtualNow += ms; }
void SetVirtualTime(uint32_t now) { gVirtualNow = now; }

}  // namespace platform

#pragma once
// The game's platform time: milliseconds since start-up plus an adjustable
// offset, minus the time a portal host held the game halted.
#include <cstdint>

uint32_t GamePlatformTime();
void SetPlatformTimeBase(uint32_t startTime);
void AddPlatformTimeOffset(int32_t ms);
void AddHaltedTime(uint32_t ms);

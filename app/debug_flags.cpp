/*
 * The five flags live in a static array indexed by the key's distance from 's'. Keys outside s to
 * w map to no slot, so every accessor ignores them.
 */
#include "app/debug_flags.h"

namespace {
int gFlags[5] = {0, 0, 0, 0, 0};

int* Slot(char key) { return key >= 's' && key <= 'w' ? &gFlags[key - 's'] : nullptr; }
}  // namespace

int DebugFlag(char key) {
  int* slot = Slot(key);
  return slot ? *slot : 0;
}

void ToggleDebugFlag(char key) {
  int* slot = Slot(key);
  if (!slot) return;
  if (key == 'v') *slot = *slot == 0 ? 1 : 0;
  else *slot = *slot ? 0 : 1;
}

void SetDebugFlag(char key, int value) {
  if (int* slot = Slot(key)) *slot = value;
}

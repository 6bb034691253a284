/*
 * Checks the global debug flags keyed by a character: toggling turns 0 into 1 and any nonzero
 * value, such as 7, into 0, and a toggle of 'x' leaves it reading 0.
 */
#include "app/debug_flags.h"

#include <gtest/gtest.h>

TEST(DebugFlags, TogglesFollowTheirKeysRules) {
  // The flags are global, so the keys are reset first to keep earlier tests from leaking values
  // in.
  for (char key : {'s', 't', 'u', 'v', 'w'}) SetDebugFlag(key, 0);
  ToggleDebugFlag('s');
  EXPECT_EQ(DebugFlag('s'), 1);
  ToggleDebugFlag('s');
  EXPECT_EQ(DebugFlag('s'), 0);
  SetDebugFlag('v', 7);
  ToggleDebugFlag('v');
  EXPECT_EQ(DebugFlag('v'), 0);
  ToggleDebugFlag('v');
  EXPECT_EQ(DebugFlag('v'), 1);
  ToggleDebugFlag('x');
  EXPECT_EQ(DebugFlag('x'), 0);
  EXPECT_EQ(DebugFlag('t'), 0);  // others untouched
}

#pragma once
// What the event pump asks of the subsystems above it (window manager,
// display, sound, window scripts). Each subsystem fills its hooks as it is
// created; an empty hook means the subsystem is not there.
#include <functional>

struct TPlatformHooks {
  // Window manager.
  std::function<bool()> inputBlocked;   // mouse buttons are dropped
  std::function<bool()> suspended;      // drawing and the cursor are suspended
  std::function<void()> invalidate;     // the window needs a full redraw
  // Window scripts: the game is closing.
  std::function<void()> closing;
  // Sound manager.
  std::function<void(bool active)> activeChanged;  // pause / resume
  std::function<void()> releaseFinishedSounds;
  // Display.
  std::function<bool()> displayHealthy;
  std::function<bool()> displayLost;
  std::function<bool()> restoreDisplay;
  std::function<void()> displayDeactivated;
  std::function<bool()> toggleFullScreen;  // alt+enter; answers the new state
  std::function<void(bool on)> setVSync;
  // Window pixels to game coordinates.
  std::function<void(int& x, int& y)> windowToGame;
};

/*
 * Event types, mouse-button codes, modifier bits and key codes the game reads from TPlatformEvent;
 * the numbers are fixed values, and no event type uses 16.
 */
#pragma once
// The events GetNextEvent hands to the game.
#include <cstdint>

enum TPlatformEventType {
  kEventIdle = 1,
  kEventNone = 2,
  kEventQuitRequest = 3,
  kEventQuit = 4,
  kEventMouseDown = 5,
  kEventMouseButton = 6,
  kEventMouseUp = 7,
  kEventMouseMove = 8,
  kEventCaptureLost = 9,
  kEventMouseLeave = 10,
  kEventKeyDown = 11,
  kEventKeyUp = 12,
  kEventChar = 13,
  kEventWideChar = 14,
  kEventRedraw = 15,
  kEventDisplayLost = 17,
  kEventActivate = 18,
  kEventFullScreenToggled = 19,
};

// Codes of kEventMouseButton.
enum TMouseButtonCode {
  kMouseRightUp = 0,
  kMouseRightDown = 1,
  kMouseMiddleUp = 2,
  kMouseMiddleDown = 3,
  kMouseExtra1Down = 4,
  kMouseExtra2Down = 5,
  kMouseWheelAway = 6,
  kMouseWheelToward = 7,
};

// Modifier bits.
enum { kModShift = 1, kModControl = 2, kModAlt = 4, kModExtended = 8 };

// Key codes that differ from the virtual-key codes.
enum TKeyCode {
  kKeyDelete = -1,
  kKeyUp = -128,
  kKeyDown = -127,
  kKeyLeft = -126,
  kKeyRight = -125,
  kKeyInsert = -124,
  kKeyPageUp = -123,
  kKeyPageDown = -122,
};

// Defaults to kEventNone with zero code, position and modifiers; modifiers combine the kMod bits
// with OR, so shift plus control is 3.
struct TPlatformEvent {
  int type = kEventNone;
  int code = 0;
  // Coordinates are 16-bit, so only -32768 to 32767 fits.
  int16_t x = 0;
  int16_t y = 0;
  int modifiers = 0;
};

/*
 * Maps a virtual-key code in one pass. The ten numeric pad digit keys map by offset to '0' through
 * '9'. A switch turns the navigation keys into the game's key constants and the keypad and
 * punctuation keys into the characters they print. Any other code is returned unchanged.
 */
#include "app/key_map.h"

#include "app/platform_event.h"
#include "platform/native_message.h"

int MapVirtualKey(int code) {
  namespace vk = platform::vk;
  if (code >= vk::kNumpad0 && code <= vk::kNumpad0 + 9) return '0' + (code - vk::kNumpad0);
  switch (code) {
    case vk::kUp: return kKeyUp;
    case vk::kDown: return kKeyDown;
    case vk::kLeft: return kKeyLeft;
    case vk::kRight: return kKeyRight;
    case vk::kInsert: return kKeyInsert;
    case vk::kPrior: return kKeyPageUp;
    case vk::kNext: return kKeyPageDown;
    case vk::kDelete: return kKeyDelete;
    case vk::kMultiply: return '*';
    case vk::kAdd:
    case vk::kOemPlus: return '+';
    case vk::kSeparator: return '\n';
    case vk::kSubtract:
    case vk::kOemMinus: return '-';
    case vk::kDecimal:
    case vk::kOemPeriod: return '.';
    case vk::kDivide:
    case vk::kOem2: return '/';
    case vk::kOem1: return ';';
    case vk::kOemComma: return ',';
    case vk::kOem3: return '`';
    case vk::kOem4: return '[';
    case vk::kOem5: return '\\';
    case vk::kOem6: return ']';
    case vk::kOem7: return '\'';
    default: return code;
  }
}

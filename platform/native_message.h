#pragma once
// The operating-system messages the game window receives, in the shape the
// event pump expects. Key codes are Windows virtual-key codes so the game's
// key tables keep their values on every platform.
#include <cstdint>

namespace platform {

enum class MsgKind {
  None,
  Quit,           // the application should end
  Close,          // the user asked to close the window
  Paint,          // the window needs repainting
  ActivateApp,    // active = gained / lost the foreground
  MouseActivate,  // the window is being activated by a mouse click
  Minimize,       // minimised (active=false) or restored (active=true)
  KeyDown,        // vk, extended, shift/ctrl/alt
  KeyUp,
  Char,           // charCode: one UTF-16 code unit
  MouseMove,      // x, y in window pixels
  LButtonDown,
  LButtonUp,
  RButtonDown,
  RButtonUp,
  MButtonDown,
  MButtonUp,
  XButtonDown,  // xbutton 1 or 2
  Wheel,        // wheel: positive away from the user
  MouseLeave,   // the pointer left the window
  MouseHover,   // the pointer rested in the window
  CaptureChanged,
  User,  // param: the number carried by a user message
  RaiseRequest,  // another copy of the game asked this one to come forward
};

struct NativeMessage {
  MsgKind kind = MsgKind::None;
  int vk = 0;
  bool extended = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  uint32_t charCode = 0;
  int x = 0;
  int y = 0;
  int wheel = 0;
  int xbutton = 0;
  bool active = false;
  intptr_t param = 0;
};

// Windows virtual-key codes used by the platform and the replay scripts.
namespace vk {
constexpr int kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11, kMenu = 0x12,
              kPause = 0x13, kCapital = 0x14, kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21, kNext = 0x22,
              kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28,
              kInsert = 0x2D, kDelete = 0x2E, kNumpad0 = 0x60, kMultiply = 0x6A, kAdd = 0x6B,
              kSeparator = 0x6C, kSubtract = 0x6D, kDecimal = 0x6E, kDivide = 0x6F, kF1 = 0x70,
              kOem1 = 0xBA, kOemPlus = 0xBB, kOemComma = 0xBC, kOemMinus = 0xBD, kOemPeriod = 0xBE,
              kOem2 = 0xBF, kOem3 = 0xC0, kOem4 = 0xDB, kOem5 = 0xDC, kOem6 = 0xDD, kOem7 = 0xDE;
}

}  // namespace platform

#pragma once
// The game's window classes at start-up: every layout type of the game
// ("TGame", "zvWindow", "zvModalWindow", "tZVButton", "tIntercept",
// "TOverhud", "tTransitionWindow", "tAnimatedWindow", "tAtlasImage",
// "tMenuSprite", "TDialog", "tIconStrip", "tIcon"), the diary class for Factory, the game's
// "PushModal" (zvModalWindow layers) and the script error box. The error
// box stays installed while the object lives.
#include <memory>

class TWindowScript;
class ScriptErrorBoxRegistration;

class GameWindowClasses {
 public:
  explicit GameWindowClasses(TWindowScript& script);
  ~GameWindowClasses();
  GameWindowClasses(const GameWindowClasses&) = delete;
  GameWindowClasses& operator=(const GameWindowClasses&) = delete;

 private:
  std::unique_ptr<ScriptErrorBoxRegistration> errorBox_;
};

// Only the layout types (tests build windows without the rest).
void RegisterGameWindowTypes(TWindowScript& script);

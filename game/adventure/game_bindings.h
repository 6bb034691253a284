#pragma once
// The game's script bindings: class tables of every game-object class,
// `Factory`, the enumerations, the text-alignment globals, the globals bound
// to the process-wide game objects and the game-wide functions.
// RegisterGameBindings runs on every state game scripts use: the main state
// at start-up, scene states, particle-effect states, and the state of an
// animation whose `vtable` is still nil.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gfx/geometry.h"

struct lua_State;
class baseObj;

// One script enumeration: a global table of names to values.
struct EnumTable {
  const char* global;
  // The name given for a value no member has; null when the table has none
  // (flag sets and special values).
  const char* badName;
  std::vector<std::pair<const char*, int>> members;
};

// The enumerations in registration order.
const std::vector<EnumTable>& GameEnumerations();
const EnumTable* FindEnumeration(const std::string& global);
// The member name of `value` in enumeration `global`; its "BAD..." name (or
// "" without one) for a value no member has.
const char* EnumValueName(const std::string& global, int value);

// Values set by game-wide script functions whose owners come later (the
// pointing tooltip, the HUD, the diary, the inventory window). Those parts
// read them here.
struct GameWideValues {
  TColor toolTipFill{0, 0, 0, 0};  // none until a script sets them
  TColor toolTipEdge{0, 0, 0, 0};
  int toolTipMarginX = 0;
  int toolTipMarginY = 0;
  bool diaryEnabled = true;
  bool hudEnabled = true;
  TVec2 hudOffset;
  std::string defaultInventoryWindowText;
  // The inventory icons' caption box ("SetCaptionColorIn",
  // "SetCaptionColorEdge"): dark fill, pale edge until a script sets them.
  TColor captionFill{0.12f, 0.09f, 0.06f, 0.88f};
  TColor captionEdge{0.93f, 0.82f, 0.5f, 1.0f};
};
GameWideValues& GetGameWideValues();

// The process-wide game objects that scripts reach as globals. Their owners
// fill these in as they are made (and clear them when they go); the next
// RegisterGameBindings binds each present one.
struct GameGlobalObjects {
  baseObj* game = nullptr;        // "game"
  baseObj* inventory = nullptr;   // bound under inventoryName
  std::string inventoryName = "BAG_INV";
  baseObj* sfx = nullptr;         // "sfx"
  baseObj* scene = nullptr;       // "scene", when a scene is current
};
GameGlobalObjects& GetGameGlobalObjects();

void RegisterGameBindings(lua_State* L);

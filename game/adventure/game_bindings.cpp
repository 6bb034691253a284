/*
 * Builds the script-side game API on a Lua state: a class table with methods for each registered
 * class, the Factory constructor, enumeration tables, global object handles and game-wide
 * functions. Settings that scripts change live in one process-wide GameWideValues, and the
 * process-wide object pointers live in GameGlobalObjects; both are function-local statics created
 * on first use. Objects made by Factory are listed in a userdata held in the state's registry, and
 * its __gc handler deletes them. RegisterGameBindings is the single entry point and leaves the
 * stack at its starting height.
 */
#include "game/adventure/game_bindings.h"

#include <cmath>

#include "app/settings.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/base_obj.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/dispatch.h"
#include "game/adventure/play_metrics.h"
#include "res/file_system.h"
#include "script/lang/lua.h"

const std::vector<EnumTable>& GameEnumerations() {
  // Each entry gives the script global, the name EnumValueName returns for a value with no member
  // (null means an empty string), and the name/value pairs.
  static const std::vector<EnumTable> tables = {
      {"RESUME",
       "BADRESUME",
       {{"NONE", 0},           {"ON_WALKTO", 1},         {"ON_DELAY", 2},          {"NOW", 3},
        {"ON_CLICK", 4},       {"ON_MOUSE_NOT_DOWN", 5}, {"ON_SIGNAL", 6},         {"ON_NEWPOLY", 7},
        {"ON_ABORT", 8},       {"ON_ANIM", 9},           {"ON_PARTY", 10},         {"ON_FADE", 11},
        {"ON_CHOICE", 12},     {"ON_VOXDONE", 13},       {"ON_VOXQUITEDONE", 14},  {"ON_BGVOXDONE", 15},
        {"ON_BGVOXQUITEDONE", 16}, {"ON_OTHER_WALKTO", 17}, {"ON_OTHER_ANIM", 18}, {"ON_MUSICDONE", 19},
        {"ON_MUSICQUITEDONE", 20}, {"ON_BGABORT", 21}}},
      {"DIR",
       "BADDIR",
       {{"NONE", 0}, {"N", 1}, {"NE", 2}, {"E", 3}, {"SE", 4}, {"S", 5}, {"SW", 6}, {"W", 7}, {"NW", 8}}},
      {"DEPTH",
       nullptr,
       {{"DEPTH_FRONTMOST", -1},
        {"DEPTH_BACKMOST", -2},
        {"DEPTH_BY_Y", -3},
        {"DEPTH_FIXED", -4},
        {"DEPTH_BY_POLY", -5},
        {"DEPTH_OVER_HUD", -6}}},
      {"MODE", "BADMODE", {{"NONE", 0}, {"CUTSCENE", 1}, {"FOLLOWCLICKS", 2}, {"STATIC", 3}, {"DIALOG", 4}}},
      {"MOTION", "BADMOTION", {{"STAND", 0}, {"WALK", 1}, {"SPECIAL", 2}}},
      {"AFLAG",
       nullptr,
       {{"AFLAG_FIXED_HALO", 0x4},
        {"AFLAG_SPECIAL_ANIM", 0x8},
        {"AFLAG_TALKING", 0x10},
        {"AFLAG_SCALE_BY_Y", 0x20},
        {"AFLAG_HALO_FOR_USE_ONLY", 0x80},
        {"AFLAG_IGNORE_GROUND_MESH", 0x100},
        {"AFLAG_NO_VOX", 0x200},
        {"AFLAG_X_FLIPPABLE", 0x400},
        {"AFLAG_FIXED_SCREEN", 0x800},
        {"AFLAG_NEW_PARTY", 0x1000},
        {"AFLAG_NO_GROUND_CLICKS", 0x2000},
        {"AFLAG_TEXT_ON_ACTOR", 0x4000},
        {"AFLAG_NON_SPEECH", 0x8000},
        {"AFLAG_HALO_NO_SCALE", 0x10000},
        {"AFLAG_ALWAYS_ACCEPT_CLICKS", 0x20000}}},
      {"BAG", nullptr, {{"BAG_INV", 0}, {"BAG_NONE", -1}}},
      {"RESPONSE", "BADRESPONSE", {{"WALKTO", 0}, {"IGNORE", 1}, {"INV_HANDLED", 2}, {"INV_UNHANDLED", 3}}},
      {"ZVKEY",
       "BADZVKEY",
       {{"NONE", 0}, {"ESCAPE", 1}, {"ARROW_UP", 2}, {"ARROW_DOWN", 3}, {"ARROW_LEFT", 4}, {"ARROW_RIGHT", 5}}},
      {"CLAMP", nullptr, {{"CLAMP_NONE", 0}, {"CLAMP_SCREEN", 1}}},
      {"ANCHOR", "BADANCHOR", {{"TOP", 0}, {"CENTER", 1}, {"BOTTOM", 2}}},
      {"HALIGN", "BADHALIGN", {{"LEFT", 0}, {"CENTER", 1}, {"RIGHT", 2}}},
      {"BLENDMODE",
       "BADBLENDMODE",
       {{"BLENDMODE_NORMAL", 0},
        {"BLENDMODE_OPAQUE", 1},
        {"BLENDMODE_ADD", 2},
        {"BLENDMODE_SUBTRACT", 3},
        {"BLENDMODE_MULTIPLY", 4}}},
      {"BUBBLE",
       nullptr,
       {{"BUBBLE_NONE", 0},
        {"BUBBLE_SHOW", 1},
        {"BUBBLE_AUTOFLIP", 2},
        {"BUBBLE_FORCEFLIP", 4},
        {"BUBBLE_FORCEVFLIP", 8},
        {"BUBBLE_AUTOVFLIP", 16}}},
  };
  return tables;
}

const EnumTable* FindEnumeration(const std::string& global) {
  // A linear search by global name; the first table with that name is returned.
  for (const EnumTable& table : GameEnumerations())
    if (global == table.global) return &table;
  return nullptr;
}

const char* EnumValueName(const std::string& global, int value) {
  const EnumTable* table = FindEnumeration(global);
  if (!table) return "";
  // The first member with the value wins: ("DIR", 3) gives "E", ("DIR", 9) gives "BADDIR", and
  // ("DEPTH", 0) gives "" because DEPTH has no bad name.
  for (const auto& [name, v] : table->members)
    if (v == value) return name;
  return table->badName ? table->badName : "";
}

GameWideValues& GetGameWideValues() {
  static GameWideValues values;
  return values;
}

GameGlobalObjects& GetGameGlobalObjects() {
  static GameGlobalObjects objects;
  return objects;
}

namespace {

// ---- Factory ----

// Objects made by `Factory` belong to the state that made them: a userdata
// in its registry deletes them when the state closes.
constexpr char kFactoryOwnerKey = 0;

// The __gc handler of the registry userdata, which holds only a pointer to the heap list. The
// pointer is nulled before anything is deleted, so a second call finds nothing and deletes nothing
// twice.
int DeleteFactoryObjects(lua_State* L) {
  auto** list = static_cast<std::vector<baseObj*>**>(lua_touserdata(L, 1));
  if (!list || !*list) return 0;
  std::vector<baseObj*>* objects = *list;
  *list = nullptr;
  for (baseObj* object : *objects) delete object;
  delete objects;
  return 0;
}

// Returns the state's list and creates it on first use. The registry key is the address of
// kFactoryOwnerKey pushed as a light userdata, so it cannot collide with string keys.
std::vector<baseObj*>& FactoryObjects(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kFactoryOwnerKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isuserdata(L, -1)) {
    auto** list = static_cast<std::vector<baseObj*>**>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // Popping is fine here because the registry keeps the userdata, and so the list, alive.
    return **list;
  }
  lua_pop(L, 1);
  lua_pushlightuserdata(L, const_cast<char*>(&kFactoryOwnerKey));
  auto** list = static_cast<std::vector<baseObj*>**>(lua_newuserdata(L, sizeof(std::vector<baseObj*>*)));
  *list = new std::vector<baseObj*>();
  lua_newtable(L);
  lua_pushstring(L, "__gc");
  lua_pushcclosure(L, &DeleteFactoryObjects, 0);
  lua_settable(L, -3);
  // The metatable goes on the userdata, which sits under the metatable at -2. The rawset then
  // stores the key/userdata pair left on the stack into the registry.
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return **list;
}

int lf_Factory(lua_State* L) {
  // Only an actual string is accepted; a number in position 1 is refused too. Nothing is returned
  // to the script.
  if (lua_type(L, 1) != LUA_TSTRING) {
    DebugTrace("lf_Factory called without string\n");
    zvLua(L).stackdump("lf_Factory");
    return 0;
  }
  const char* name = lua_tostring(L, 1);
  const ClassRecord* record = FindClassRecord(name);
  // A class without a creator is refused like an unknown name.
  if (!record || !record->creator) {
    DebugTrace("lf_Factory called with bad string[%s]\n", name);
    zvLua(L).stackdump("lf_Factory");
    return 0;
  }
  baseObj* object = record->creator();
  // The object joins the state's list before its script object is made, so it is deleted with the
  // state. The script object is then pushed as the single result.
  FactoryObjects(L).push_back(object);
  object->CreateLuaObject(L);
  object->PushLuaObject(L);
  return 1;
}

// ---- Game-wide functions ----

void GlobalLuaError(std::string title, std::string text) { ShowGlobalScriptError(title, text); }
// The tool-tip and caption setters only store values, unlike the HUD setters below, which also
// call ApplyHud.
void SetToolTipFillColor(TColor c) { GetGameWideValues().toolTipFill = c; }
void SetToolTipEdgeColor(TColor c) { GetGameWideValues().toolTipEdge = c; }
void SetToolTipMargins(int32_t x, int32_t y) {
  GetGameWideValues().toolTipMarginX = x;
  GetGameWideValues().toolTipMarginY = y;
}
// The setting is read again on every call, so a change shows at once.
bool IsCheatMode() { return GetSettingFlag("cheatmode"); }
bool IsDiaryEnabled() { return GetGameWideValues().diaryEnabled; }
bool IsHUDEnabled() { return GetGameWideValues().hudEnabled; }
// The HUD flags and offset live here (saved with the game); a game screen
// shows the change at once.
void SetDiaryEnable(bool on) {
  DebugTrace("SetDiaryEnable(%d)\n", on ? 1 : 0);
  GetGameWideValues().diaryEnabled = on;
  // ApplyHud runs after the store, so the screen reads the new value.
  GetAdventureGameScreen().ApplyHud();
}
void SetHUDEnable(bool on) {
  DebugTrace("SetHUDEnable(%d)\n", on ? 1 : 0);
  GetGameWideValues().hudEnabled = on;
  GetAdventureGameScreen().ApplyHud();
}
TVec2 GetHUDOffset() { return GetGameWideValues().hudOffset; }
// "SetHUDOffset" takes a point table or x, y; the offset is whole pixels.
int lf_SetHUDOffset(lua_State* L) {
  // A table is read as a point; otherwise arguments 1 and 2 are read as numbers. Each coordinate
  // is rounded half away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  TVec2 p = lua_istable(L, 1) ? zvdispatch::Param<TVec2>::Get(L, 1)
                              : TVec2{static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2))};
  GetGameWideValues().hudOffset = TVec2{std::round(p.x), std::round(p.y)};
  GetAdventureGameScreen().ApplyHud();
  return 0;
}
void SetDefaultInventoryWindowText(std::string text) {
  DebugTrace("SetDefaultInventoryWindowText(%s)\n", text);
  GetGameWideValues().defaultInventoryWindowText = text;
}
void SetCaptionColorIn(TColor c) { GetGameWideValues().captionFill = c; }
void SetCaptionColorEdge(TColor c) { GetGameWideValues().captionEdge = c; }
// Scales 0..255 channels to 0..1 with no clamping: (255, 128, 0, 255) gives r 1, g about 0.502, b
// 0, a 1.
TColor Color8888(float r, float g, float b, float a) { return TColor{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
bool FileExists(std::string path) { return Exists(path); }
void MET_Count(std::string name) { CountMetric(name); }

void RegisterEnumerations(lua_State* L) {
  // Each table becomes a global table of name to number; DIR.NE, for example, is 2.
  for (const EnumTable& table : GameEnumerations()) {
    lua_pushstring(L, table.global);
    lua_newtable(L);
    for (const auto& [name, value] : table.members) {
      lua_pushstring(L, name);
      lua_pushnumber(L, value);
      lua_settable(L, -3);
    }
    lua_settable(L, LUA_GLOBALSINDEX);
  }
  // The horizontal values 0-2 and the vertical values 0, 4 and 8 use separate bits, so a sum such
  // as 1 + 8 = 9 keeps both.
  const std::pair<const char*, int> alignment[] = {{"kHAlignLeft", 0}, {"kHAlignCenter", 1}, {"kHAlignRight", 2},
                                                   {"kVAlignTop", 0},  {"kVAlignCenter", 4}, {"kVAlignBottom", 8}};
  for (const auto& [name, value] : alignment) {
    lua_pushstring(L, name);
    lua_pushnumber(L, value);
    lua_settable(L, LUA_GLOBALSINDEX);
  }
}

// A null object binds nothing, and the global keeps any value it had. When NewCObject fails, the
// name pushed for the global is popped so the stack stays balanced.
void BindGlobal(lua_State* L, const char* global, baseObj* object) {
  if (!object) return;
  lua_pushstring(L, global);
  if (!NewCObject(L, object->GetClassRecord()->name, object)) {
    lua_pop(L, 1);
    return;
  }
  lua_settable(L, LUA_GLOBALSINDEX);
}

}  // namespace

void RegisterGameBindings(lua_State* L) {
  // The starting height is saved so that the final settop drops anything the registrations leave
  // behind.
  int top = lua_gettop(L);
  // The class tables, each class's methods in its method table.
  for (const ClassRecord* record : ClassRecords()) {
    // The method table is filled only when a table is left on top, because RegisterObjectMethod
    // adds to the top table; the pop then removes it.
    RegisterClassTables(L, record->name, record->parent ? record->parent->name : nullptr);
    if (lua_istable(L, -1) && record->registerMethods) record->registerMethods(L);
    lua_pop(L, 1);
  }
  lua_register(L, "Factory", &lf_Factory);
  RegisterEnumerations(L);
  // The process-wide game objects.
  GameGlobalObjects& globals = GetGameGlobalObjects();
  BindGlobal(L, "game", globals.game);
  // The inventory's global name comes from GameGlobalObjects rather than being fixed here.
  BindGlobal(L, globals.inventoryName.c_str(), globals.inventory);
  BindGlobal(L, "sfx", globals.sfx);
  BindGlobal(L, "scene", globals.scene);
  // The game-wide functions.
  RegisterGameFunction(L, "GlobalLuaError", &GlobalLuaError);
  RegisterGameFunction(L, "SetToolTipFillColor", &SetToolTipFillColor);
  RegisterGameFunction(L, "SetToolTipEdgeColor", &SetToolTipEdgeColor);
  RegisterGameFunction(L, "SetToolTipMargins", &SetToolTipMargins);
  RegisterGameFunction(L, "IsCheatMode", &IsCheatMode);
  RegisterGameFunction(L, "IsDiaryEnabled", &IsDiaryEnabled);
  RegisterGameFunction(L, "IsHUDEnabled", &IsHUDEnabled);
  RegisterGameFunction(L, "SetDiaryEnable", &SetDiaryEnable);
  RegisterGameFunction(L, "SetHUDEnable", &SetHUDEnable);
  // Registered raw, since it takes either a table or two numbers, a shape the typed dispatcher
  // cannot read.
  lua_register(L, "SetHUDOffset", &lf_SetHUDOffset);
  RegisterGameFunction(L, "GetHUDOffset", &GetHUDOffset);
  RegisterGameFunction(L, "SetDefaultInventoryWindowText", &SetDefaultInventoryWindowText);
  RegisterGameFunction(L, "SetCaptionColorIn", &SetCaptionColorIn);
  RegisterGameFunction(L, "SetCaptionColorEdge", &SetCaptionColorEdge);
  RegisterGameFunction(L, "Color8888", &Color8888);
  RegisterGameFunction(L, "FileExists", &FileExists);
  RegisterGameFunction(L, "MET_Count", &MET_Count);
  // Puts the stack back to the height it had on entry.
  lua_settop(L, top);
}

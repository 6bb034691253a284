/*
 * Keeps the registry of script-visible classes, the set of live game objects, and the script
 * tables behind each object. FindClassRecord scans ClassRecords by name and ClassIsA walks parent
 * links; LiveObject joins the live set with ClassIsA to turn a script's `this` address back into
 * an object. In a script state, RegisterClassTables builds `vtable[class]` and chains it to the
 * parent's entry, and NewCObject fails when a class has no such entry. CreateLuaObject goes
 * through NewCObject, so a class's tables must be registered in a state before any of its objects
 * gets a table there.
 */
#include "game/adventure/base_obj.h"

#include <unordered_set>

#include "game/adventure/debug_trace.h"
#include "game/adventure/mesh.h"
#include "script/lang/lua.h"

// Scripts can create a plain baseObj; it adds no methods and has no parent.
const ClassRecord baseObj::kClassRecord = {"baseObj", &baseObj::Create, [](lua_State*) {}, nullptr};

const std::vector<const ClassRecord*>& ClassRecords() {
  // The fixed registration order of the game's classes. Classes join here
  // where they stand in that order as they are built: tSFXManager, tDiary,
  // tGamestate, tGirl and tInventory before tMesh; tScene after it.
  static const std::vector<const ClassRecord*> records = {
      &tMesh::kClassRecord,
      &baseObj::kClassRecord,
  };
  return records;
}

// A linear scan with exact comparison; the first record with the name wins.
const ClassRecord* FindClassRecord(const std::string& name) {
  for (const ClassRecord* record : ClassRecords())
    if (name == record->name) return record;
  return nullptr;
}

bool ClassIsA(const ClassRecord* cls, const ClassRecord* base) {
  // Follows parent links up to the null at the root; a null cls gives false.
  for (; cls; cls = cls->parent)
    if (cls == base) return true;
  return false;
}

namespace {
// A function-local static, so the set exists before the first baseObj constructor runs, even for
// objects built during static initialisation.
std::unordered_set<const baseObj*>& LiveObjects() {
  static std::unordered_set<const baseObj*> live;
  return live;
}
}  // namespace

baseObj* LiveObject(const void* address, const ClassRecord* cls) {
  auto& live = LiveObjects();
  // Only the pointer value is compared, and the address is used as an object only once it is found
  // in the set, so a stale or arbitrary `this` gives null.
  auto it = live.find(static_cast<const baseObj*>(address));
  if (it == live.end()) return nullptr;
  baseObj* object = const_cast<baseObj*>(*it);
  return ClassIsA(object->GetClassRecord(), cls) ? object : nullptr;
}

// Every object joins the live set as baseObj; derived constructors then name their own class
// through SetClassRecord.
baseObj::baseObj() : class_(&kClassRecord) { LiveObjects().insert(this); }

baseObj::~baseObj() {
  // The script table's `this` is cleared before the address leaves the live set.
  ReleaseLuaObject();
  LiveObjects().erase(this);
}

void baseObj::CreateLuaObject(lua_State* L) {
  if (lua_) {
    TraceAssert("GetLuaObj() == NULL");
    return;
  }
  // On failure lua_ stays null, so a later call may try again.
  if (!NewCObject(L, class_->name, this)) return;
  lua_ = std::make_unique<zvLuaTable>(L, class_->name);
}

void baseObj::ReleaseLuaObject() {
  if (!lua_) return;
  lua_->ClearField("this");
  lua_.reset();
}

void baseObj::PushLuaObject(lua_State* L) const {
  if (!lua_) {
    lua_pushnil(L);
    return;
  }
  lua_->Push();
  // The handle pushes onto its own state; when that is not L, lua_xmove moves the value across.
  if (lua_->State() != L) lua_xmove(lua_->State(), L, 1);
}

namespace {

// Pushes global `vtable`, creating it when nil.
void PushVtable(lua_State* L) {
  lua_pushstring(L, "vtable");
  lua_gettable(L, LUA_GLOBALSINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushstring(L, "vtable");
  lua_pushvalue(L, -2);
  lua_settable(L, LUA_GLOBALSINDEX);
}

// Pushes the method table of `className`, making the class's entry when it
// is missing; pushes nil after a failure.
void PushMethodTable(lua_State* L, const char* className) {
  PushVtable(L);
  lua_pushstring(L, className);
  // Stack: vtable, then vtable[className].
  lua_gettable(L, -2);
  if (lua_istable(L, -1)) {
    lua_pushstring(L, "__index");
    lua_gettable(L, -2);
    if (!lua_istable(L, -1)) {
      DebugTrace("Failed to get __index of mtable for %s\n", className);
      TraceAssert("false");
      lua_pop(L, 1);
      lua_pushnil(L);
    }
    // Stack here is vtable, metatable, method table (or nil); the replace puts the last over
    // vtable and the pop drops the metatable, leaving only that value.
    lua_replace(L, -3);  // method table (or nil) where vtable was
    lua_pop(L, 1);
    return;
  }
  lua_pop(L, 1);
  lua_newtable(L);  // metatable
  lua_pushstring(L, className);
  lua_pushvalue(L, -2);
  // With vtable, metatable, name and the metatable copy on the stack, -4 is vtable.
  lua_settable(L, -4);  // vtable[className] = metatable
  lua_newtable(L);      // method table
  lua_pushstring(L, "__index");
  lua_pushvalue(L, -2);
  // With vtable, metatable, method table, "__index" and its copy on the stack, -4 is the
  // metatable.
  lua_settable(L, -4);  // metatable.__index = method table
  lua_replace(L, -3);
  lua_pop(L, 1);
}

}  // namespace

void RegisterClassTables(lua_State* L, const char* className, const char* parentName) {
  PushMethodTable(L, className);
  if (!parentName) return;
  // Makes sure the parent's tables exist; its method table is popped so the class's stays on top.
  PushMethodTable(L, parentName);
  lua_pop(L, 1);
  PushVtable(L);
  lua_pushstring(L, parentName);
  lua_gettable(L, -2);
  // Stack: the class's method table, then the parent's metatable.
  lua_remove(L, -2);
  if (lua_isnil(L, -1)) {
    DebugTrace("Failed to find parent vtable [%s]\n", parentName);
    lua_pop(L, 1);
    return;
  }
  // The parent's metatable becomes the method table's metatable, so a missing method is looked up
  // through the parent's `__index`; with a nil method table only the parent's metatable is popped.
  if (lua_istable(L, -2))
    lua_setmetatable(L, -2);
  else
    lua_pop(L, 1);
}

bool NewCObject(lua_State* L, const char* className, baseObj* object) {
  lua_newtable(L);
  lua_pushstring(L, "vtable");
  lua_gettable(L, LUA_GLOBALSINDEX);
  // When the global is missing or not a table, that value stays on top and the check below fails.
  if (lua_istable(L, -1)) {
    lua_pushstring(L, className);
    lua_gettable(L, -2);
    lua_remove(L, -2);
  }
  if (!lua_istable(L, -1)) {
    // Pops the non-table and the new object table, leaving the stack as it was before the call.
    lua_pop(L, 2);
    DebugTrace("Failed to newcobject(%s)\n", className);
    TraceAssert("false");
    return false;
  }
  lua_setmetatable(L, -2);
  lua_pushstring(L, "this");
  lua_pushlightuserdata(L, object);
  lua_settable(L, -3);
  return true;
}

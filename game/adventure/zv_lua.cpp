/*
 * Implements the script handles. zvLua wraps a state that it may own. zvLuaObj keeps one value in
 * the registry, keyed by the handle's own address. Each field accessor pushes that value, reads
 * through it, and pops back to the stack height it started from. Integer reads go through
 * ToInteger and SaturateToInt32. Colour, rectangle and point records are read by shared table
 * readers, which also serve callers that work directly on a stack position.
 */
#include "game/adventure/zv_lua.h"

#include <cmath>

#include "game/adventure/debug_trace.h"
#include "script/lang/lua.h"

int32_t SaturateToInt32(double value) {
  // NaN reads 0, and values at or beyond the int32 limits clamp to them, so the cast only ever
  // sees in-range values. For example, 3e9 reads 2147483647 and -2.9 reads -2.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);  // truncates toward zero
}

int32_t ToInteger(lua_State* L, int index) {
  // Booleans are tested first because lua_tonumber reads a boolean as 0, so true would otherwise
  // read 0 instead of 1.
  if (lua_type(L, index) == LUA_TBOOLEAN) return lua_toboolean(L, index) ? 1 : 0;
  return SaturateToInt32(lua_tonumber(L, index));
}

// ---- zvLua ----

zvLua zvLua::CreateOwned() {
  zvLua handle(lua_open());
  // Marking the handle as owner is what makes Release close this state.
  handle.owned_ = 1;
  return handle;
}

void zvLua::Release() {
  // Only an owned state is closed, but both fields are cleared in every case, so a second Release
  // does nothing.
  if (owned_ && L_) lua_close(L_);
  owned_ = 0;
  L_ = nullptr;
}

int zvLua::gettop() const { return lua_gettop(L_); }
void zvLua::settop(int top) const { lua_settop(L_, top); }
void zvLua::pop(int n) const { lua_pop(L_, n); }
void zvLua::pushnil() const { lua_pushnil(L_); }
void zvLua::pushnumber(double n) const { lua_pushnumber(L_, n); }
void zvLua::pushboolean(bool b) const { lua_pushboolean(L_, b); }
void zvLua::pushstring(const std::string& s) const { lua_pushlstring(L_, s.data(), s.size()); }
void zvLua::pushvalue(int index) const { lua_pushvalue(L_, index); }

void zvLua::stackdump(const char* label) const {
  int top = lua_gettop(L_);
  DebugTrace("zvLua[%p:%p]::stackdump(%s) STACK = %d\n", static_cast<const void*>(this),
             static_cast<const void*>(L_), label, top);
  for (int i = 1; i <= top; ++i) {
    int type = lua_type(L_, i);
    const char* typeName = lua_typename(L_, type);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
      // Convert a copy, so a number slot is not turned into a string.
      lua_pushvalue(L_, i);
      DebugTrace("\t#%d = %s : %s\n", i, typeName, lua_tostring(L_, -1));
      lua_pop(L_, 1);
    } else if (type == LUA_TBOOLEAN) {
      DebugTrace("\t#%d = %s : %s\n", i, typeName, lua_toboolean(L_, i) ? "true" : "false");
    } else {
      // Tables, functions, userdata and threads print their address; other types print a null
      // pointer.
      DebugTrace("\t#%d = %s : %p\n", i, typeName, lua_topointer(L_, i));
    }
  }
}

// ---- zvLuaObj ----

namespace {
// This counter is shared by every zvLuaObj and only ever incremented, so serials number the
// constructions in order from 0.
int gSerialCounter = 0;
}

int zvLuaObj::SerialCounter() { return gSerialCounter; }

zvLuaObj::zvLuaObj(lua_State* L, const char* name) : serial_(gSerialCounter++), name_(name), lua_(L) {
  // An empty stack is reported and nil is pushed in its place, so the handle always has a value to
  // hold.
  if (lua_gettop(L) < 1) {
    TraceAssert("zvL.gettop() >= 1");
    lua_pushnil(L);
  }
  // The stack [value] becomes [value, key], lua_insert turns it into [key, value], and rawset
  // stores registry[this] = value and pops both. The net effect is that the constructor removes
  // one slot from the stack.
  lua_pushlightuserdata(L, this);
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Clearing the registry entry for this address drops the native reference to the value. The state
// is released afterwards, which closes it only if this handle owned it.
zvLuaObj::~zvLuaObj() {
  lua_State* L = lua_.State();
  lua_pushlightuserdata(L, this);
  lua_pushnil(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_.Release();
}

zvLuaTable::~zvLuaTable() = default;

void zvLuaObj::Push() const {
  lua_State* L = lua_.State();
  lua_pushlightuserdata(L, const_cast<zvLuaObj*>(this));
  // This is a raw lookup under the handle's address, so no metamethods run.
  lua_rawget(L, LUA_REGISTRYINDEX);
}

int zvLuaObj::Type() const {
  Push();
  int t = lua_type(State(), -1);
  lua_pop(State(), 1);
  return t;
}

int zvLuaObj::PushFieldValue(const char* field) const {
  lua_State* L = State();
  Push();
  // A value that is not a table reads every field as nil rather than being indexed.
  if (lua_istable(L, -1)) {
    lua_pushstring(L, field);
    lua_gettable(L, -2);
  } else {
    lua_pushnil(L);
  }
  // Removing the held value from under the result leaves the stack exactly one slot taller.
  lua_remove(L, -2);
  return lua_type(L, -1);
}

void zvLuaObj::SetInt(const char* field, int value) const {
  lua_State* L = State();
  Push();
  if (lua_istable(L, -1)) {
    lua_pushstring(L, field);
    lua_pushnumber(L, value);
    // Index -3 is the held table, sitting under the key and the value. settable pops those two,
    // and the final pop removes the table, so the stack ends as it began.
    lua_settable(L, -3);
  }
  lua_pop(L, 1);
}

void zvLuaObj::ClearField(const char* field) const {
  lua_State* L = State();
  Push();
  if (lua_istable(L, -1)) {
    lua_pushstring(L, field);
    lua_pushnil(L);
    lua_settable(L, -3);
  }
  lua_pop(L, 1);
}

void zvLuaObj::SetObject(const char* field, const zvLuaObj& other) const {
  lua_State* L = State();
  Push();
  if (lua_istable(L, -1)) {
    lua_pushstring(L, field);
    if (other.State() == L) {
      other.Push();
    } else {
      other.Push();
      lua_xmove(other.State(), L, 1);
    }
    lua_settable(L, -3);
  }
  lua_pop(L, 1);
}

bool zvLuaObj::HasField(const char* field) const {
  bool has = PushFieldValue(field) != LUA_TNIL;
  lua_pop(State(), 1);
  return has;
}

void zvLuaObj::PushField(const char* field) const { PushFieldValue(field); }

void zvLuaObj::PushElement(int index) const {
  lua_State* L = State();
  Push();
  if (lua_istable(L, -1)) {
    lua_pushnumber(L, index);
    lua_gettable(L, -2);
  } else {
    lua_pushnil(L);
  }
  lua_remove(L, -2);
}

std::unique_ptr<zvLuaObj> zvLuaObj::ChildObj(const char* field) const {
  // The field value is left on the stack for the new handle's constructor to pop into the
  // registry. The child keeps the `field` pointer itself as its name, so that string must outlive
  // the child.
  PushFieldValue(field);
  return std::make_unique<zvLuaObj>(State(), field);
}

std::unique_ptr<zvLuaTable> zvLuaObj::ChildTable(const char* field) const {
  // A value that is not a table is popped here, so the stack is unchanged when null is returned.
  if (PushFieldValue(field) != LUA_TTABLE) {
    lua_pop(State(), 1);
    return nullptr;
  }
  return std::make_unique<zvLuaTable>(State(), field);
}

int32_t zvLuaObj::GetInt(const char* field) const {
  PushFieldValue(field);
  int32_t v = ToInteger(State(), -1);
  lua_pop(State(), 1);
  return v;
}

float zvLuaObj::GetFloat(const char* field) const {
  PushFieldValue(field);
  float v = static_cast<float>(lua_tonumber(State(), -1));
  lua_pop(State(), 1);
  return v;
}

float zvLuaObj::GetFloat(int index) const {
  PushElement(index);
  float v = static_cast<float>(lua_tonumber(State(), -1));
  lua_pop(State(), 1);
  return v;
}

namespace {
// Reads the top value and pops it. Only strings and numbers give text, and the length comes from
// the value, so embedded zero bytes are kept. Any other type reads an empty string.
std::string TakeString(lua_State* L) {
  std::string out;
  int t = lua_type(L, -1);
  if (t == LUA_TSTRING || t == LUA_TNUMBER) out.assign(lua_tostring(L, -1), lua_strlen(L, -1));
  lua_pop(L, 1);
  return out;
}

// Only a real number counts as present. A numeric string or a boolean gives `missing` and reports
// not present.
float NumberField(lua_State* L, int table, const char* key, float missing, bool* present = nullptr) {
  lua_pushstring(L, key);
  lua_gettable(L, table);
  float v = missing;
  bool has = lua_type(L, -1) == LUA_TNUMBER;
  if (has) v = static_cast<float>(lua_tonumber(L, -1));
  lua_pop(L, 1);
  if (present) *present = has;
  return v;
}

// Integer field for rectangles: present when not nil.
bool IntField(lua_State* L, int table, const char* key, int32_t& out) {
  lua_pushstring(L, key);
  lua_gettable(L, table);
  bool has = !lua_isnil(L, -1);
  if (has) out = ToInteger(L, -1);
  lua_pop(L, 1);
  return has;
}

int Absolute(lua_State* L, int index) {
  // Turns a negative stack index into an absolute one, so it still points at the table after the
  // readers push keys. Pseudo-indices such as the registry are left as they are. For example, -1
  // with three slots on the stack becomes 3.
  return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}
}  // namespace

std::string zvLuaObj::GetString(const char* field) const {
  PushFieldValue(field);
  return TakeString(State());
}

std::string zvLuaObj::GetString(int index) const {
  PushElement(index);
  return TakeString(State());
}

TColor ReadColorTable(lua_State* L, int index, float missing) {
  index = Absolute(L, index);
  // All four channels start at `missing`, so a non-table value, or any channel that is absent or
  // not a number, reads `missing`.
  TColor c{missing, missing, missing, missing};
  if (!lua_istable(L, index)) return c;
  c.r = NumberField(L, index, "r", missing);
  c.g = NumberField(L, index, "g", missing);
  c.b = NumberField(L, index, "b", missing);
  c.a = NumberField(L, index, "a", missing);
  return c;
}

TRect ReadRectTable(lua_State* L, int index) {
  index = Absolute(L, index);
  TRect r;
  if (!lua_istable(L, index)) return r;
  int32_t v;
  // Later keys win: x overrides left and y overrides top.
  if (IntField(L, index, "left", v)) r.left = v;
  if (IntField(L, index, "right", v)) r.right = v;
  if (IntField(L, index, "x", v)) r.left = v;
  if (IntField(L, index, "top", v)) r.top = v;
  if (IntField(L, index, "bottom", v)) r.bottom = v;
  if (IntField(L, index, "y", v)) r.top = v;
  // w and h are added to the final left and top and override right and bottom. The sum is taken in
  // double and saturated, so {left=5, x=10, w=20} gives left 10 and right 30.
  if (IntField(L, index, "w", v)) r.right = SaturateToInt32(double(r.left) + v);
  if (IntField(L, index, "h", v)) r.bottom = SaturateToInt32(double(r.top) + v);
  return r;
}

TVec2 ReadPointTable(lua_State* L, int index) {
  index = Absolute(L, index);
  TVec2 p;
  if (!lua_istable(L, index)) return p;
  p.x = NumberField(L, index, "x", 0);
  p.y = NumberField(L, index, "y", 0);
  return p;
}

TColor zvLuaObj::GetColor(const char* field) const {
  PushFieldValue(field);
  TColor c = ReadColorTable(State(), -1, 0.0f);
  lua_pop(State(), 1);
  return c;
}

TRect zvLuaObj::GetRect(const char* field) const {
  PushFieldValue(field);
  TRect r = ReadRectTable(State(), -1);
  lua_pop(State(), 1);
  return r;
}

TVec2 zvLuaObj::GetPoint(const char* field) const {
  PushFieldValue(field);
  TVec2 p = ReadPointTable(State(), -1);
  lua_pop(State(), 1);
  return p;
}

/*
 * Implements handles that keep a Lua value, table, function or coroutine alive from C++ by storing
 * it in the registry under the handle's own address. TLuaObjectWrapper does the storing and
 * fetching. TLuaTable reads entries through PushEntry, which always leaves exactly one value for
 * the getters to convert and pop. TLuaFunction::Call and TScript reach their calls through
 * CallWithAlert, which installs "_ALERT" as the error handler.
 */
#include "script/lua_handles.h"

#include "script/lang/lua.h"

// Storing the main thread makes the destructor and Push() work after the creating coroutine has
// ended. Pushing the key and inserting it under the value turns [..., v] into [..., key, v], the
// order lua_rawset expects. rawset then pops both.
TLuaObjectWrapper::TLuaObjectWrapper(lua_State* L) : L_(lua_mainthread(L)) {
  lua_pushlightuserdata(L, this);
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Setting the registry slot to nil drops the only reference the handle holds, so the value can be
// collected.
TLuaObjectWrapper::~TLuaObjectWrapper() {
  lua_pushlightuserdata(L_, this);
  lua_pushnil(L_);
  lua_rawset(L_, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Push() const { Push(L_); }

// The registry is shared by all threads of a state, so `L` may be any coroutine of the handle's
// state.
void TLuaObjectWrapper::Push(lua_State* L) const {
  lua_pushlightuserdata(L, const_cast<TLuaObjectWrapper*>(this));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// Leaves the stack as it found it: the value is pushed, inspected and popped.
int TLuaObjectWrapper::Type() const {
  Push();
  int t = lua_type(L_, -1);
  lua_pop(L_, 1);
  return t;
}

int TLuaTable::PushEntry(const char* key) const {
  Push();
  // A handle that no longer holds a table still pushes nil, so every caller pops exactly one
  // value.
  if (!lua_istable(L_, -1)) {
    lua_pop(L_, 1);
    lua_pushnil(L_);
    return LUA_TNIL;
  }
  lua_pushstring(L_, key);
  lua_gettable(L_, -2);
  // Drops the table so the looked-up entry is alone above the caller's stack.
  lua_remove(L_, -2);
  return lua_type(L_, -1);
}

int TLuaTable::PushEntry(double index) const {
  Push();
  if (!lua_istable(L_, -1)) {
    lua_pop(L_, 1);
    lua_pushnil(L_);
    return LUA_TNIL;
  }
  lua_pushnumber(L_, index);
  lua_gettable(L_, -2);
  lua_remove(L_, -2);
  return lua_type(L_, -1);
}

namespace {
// Takes the string (or number) on top, popping it; `def` for other types.
std::string TakeString(lua_State* L, int type, const std::string& def) {
  // Copying with an explicit length keeps strings with embedded zero bytes whole. Numbers are
  // converted to their string form.
  std::string out = def;
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    size_t len = lua_strlen(L, -1);
    const char* s = lua_tostring(L, -1);
    out.assign(s, len);
  }
  lua_pop(L, 1);
  return out;
}
}  // namespace

bool TLuaTable::Has(const char* key) const {
  // Only nil counts as absent; an entry holding false is present.
  bool has = PushEntry(key) != LUA_TNIL;
  lua_pop(L_, 1);
  return has;
}
bool TLuaTable::Has(double index) const {
  bool has = PushEntry(index) != LUA_TNIL;
  lua_pop(L_, 1);
  return has;
}

std::string TLuaTable::GetString(const char* key, const std::string& def) const {
  return TakeString(L_, PushEntry(key), def);
}
std::string TLuaTable::GetString(double index, const std::string& def) const {
  return TakeString(L_, PushEntry(index), def);
}

double TLuaTable::GetNumber(const char* key, double def) const {
  // Only a real number is accepted; a numeric string yields `def`.
  double out = PushEntry(key) == LUA_TNUMBER ? lua_tonumber(L_, -1) : def;
  lua_pop(L_, 1);
  return out;
}
double TLuaTable::GetNumber(double index, double def) const {
  double out = PushEntry(index) == LUA_TNUMBER ? lua_tonumber(L_, -1) : def;
  lua_pop(L_, 1);
  return out;
}

std::unique_ptr<TLuaTable> TLuaTable::GetTable(const char* key) const {
  if (PushEntry(key) != LUA_TTABLE) {
    lua_pop(L_, 1);
    return nullptr;
  }
  // The new handle's constructor pops the sub-table, so the stack is balanced on both branches.
  return std::make_unique<TLuaTable>(L_);
}
std::unique_ptr<TLuaTable> TLuaTable::GetTable(double index) const {
  if (PushEntry(index) != LUA_TTABLE) {
    lua_pop(L_, 1);
    return nullptr;
  }
  return std::make_unique<TLuaTable>(L_);
}

// Consumes the value on top. Missing or non-number components keep their default, e.g. def
// {0,0,0,1} and table {0.5,"x"} give {0.5,0,0,1}.
std::array<float, 4> TLuaTable::Float4FromTop(const std::array<float, 4>& def) const {
  std::array<float, 4> out = def;
  if (lua_istable(L_, -1)) {
    for (int i = 0; i < 4; ++i) {
      lua_rawgeti(L_, -1, i + 1);
      if (lua_type(L_, -1) == LUA_TNUMBER) out[i] = static_cast<float>(lua_tonumber(L_, -1));
      lua_pop(L_, 1);
    }
  }
  lua_pop(L_, 1);
  return out;
}

std::array<float, 4> TLuaTable::GetFloat4(const char* key, const std::array<float, 4>& def) const {
  PushEntry(key);
  return Float4FromTop(def);
}
std::array<float, 4> TLuaTable::GetFloat4(double index, const std::array<float, 4>& def) const {
  PushEntry(index);
  return Float4FromTop(def);
}

// Example: nargs=2 and stack [f,a,b] give top 3 and base 1. The handler goes to 1, giving
// [h,f,a,b], and lua_pcall uses it as the error function. Its results or error then lie above h,
// which is removed.
int CallWithAlert(lua_State* L, int nargs, int nresults) {
  int base = lua_gettop(L) - nargs;  // the function's position
  lua_pushstring(L, "_ALERT");
  lua_rawget(L, LUA_GLOBALSINDEX);
  lua_insert(L, base);
  int status = lua_pcall(L, nargs, nresults, base);
  lua_remove(L, base);
  return status;
}

int TLuaFunction::Call() const {
  Push();
  if (!lua_isfunction(L_, -1)) {
    lua_pop(L_, 1);
    return 0;
  }
  // One result is requested so exactly one value, result or error, is left to pop.
  int status = CallWithAlert(L_, 0, 1);
  lua_pop(L_, 1);  // the result or the error value
  return status;
}

TLuaThread::TLuaThread(lua_State* L) {
  // lua_newthread pushes the new thread, and the wrapper pops it into the registry. This keeps the
  // coroutine from being collected.
  thread_ = lua_newthread(L);
  keeper_ = std::make_unique<TLuaObjectWrapper>(L);
}

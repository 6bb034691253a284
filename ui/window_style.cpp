/*
 * Reads style values for a window. Push finds a key in the description table, then in
 * gCurrentDefaultStyle and up its parent chain, and always leaves exactly one value on the stack;
 * each typed getter converts that value and pops it, keeping the stack balanced.
 */
#include "ui/window_style.h"

#include "script/lang/lua.h"
#include "script/lua_handles.h"

namespace {
// A "parent" chain longer than this is taken to be a cycle.
constexpr int kMaxStyleDepth = 64;
}  // namespace

TWindowStyle::TWindowStyle(lua_State* L) : L_(L) {}

// A null table gives a null state, so every getter returns its default.
TWindowStyle::TWindowStyle(const TLuaTable* table) : L_(table ? table->State() : nullptr), table_(table) {}

int TWindowStyle::Push(const char* key) const {
  if (!L_) return LUA_TNIL;
  if (table_) {
    table_->Push();
    if (lua_istable(L_, -1)) {
      lua_pushstring(L_, key);
      // lua_gettable may run __index metamethods, unlike a raw get.
      lua_gettable(L_, -2);
      lua_remove(L_, -2);
      if (!lua_isnil(L_, -1)) return lua_type(L_, -1);
    }
    // Pops the nil value or the non-table before the fallback.
    lua_pop(L_, 1);
  }
  lua_pushstring(L_, "gCurrentDefaultStyle");
  lua_rawget(L_, LUA_GLOBALSINDEX);
  // If the default lacks "font" but its parent has it, the parent's value is returned; a chain
  // longer than 64 ends as nil.
  for (int depth = 0; depth < kMaxStyleDepth && lua_istable(L_, -1); ++depth) {
    lua_pushstring(L_, key);
    lua_gettable(L_, -2);
    if (!lua_isnil(L_, -1)) {
      lua_remove(L_, -2);
      return lua_type(L_, -1);
    }
    lua_pop(L_, 1);
    lua_pushstring(L_, "parent");
    lua_gettable(L_, -2);
    // Replaces the current table with its parent, still holding one slot.
    lua_remove(L_, -2);
  }
  lua_pop(L_, 1);
  // Nil is pushed so callers always pop exactly one value.
  lua_pushnil(L_);
  return LUA_TNIL;
}

bool TWindowStyle::Has(const char* key) const {
  if (!L_) return false;
  int t = Push(key);
  lua_pop(L_, 1);
  return t != LUA_TNIL;
}

double TWindowStyle::GetNumber(const char* key, double def) const {
  if (!L_) return def;
  Push(key);
  double out = lua_isnumber(L_, -1) ? lua_tonumber(L_, -1) : def;
  lua_pop(L_, 1);
  return out;
}

std::string TWindowStyle::GetString(const char* key, const std::string& def) const {
  if (!L_) return def;
  Push(key);
  std::string out = lua_isstring(L_, -1) ? std::string(lua_tostring(L_, -1), lua_strlen(L_, -1)) : def;
  lua_pop(L_, 1);
  return out;
}

bool TWindowStyle::GetBool(const char* key, bool def) const {
  if (!L_) return def;
  int t = Push(key);
  bool out = def;
  if (t == LUA_TBOOLEAN) out = lua_toboolean(L_, -1) != 0;
  else if (t == LUA_TNUMBER) out = lua_tonumber(L_, -1) != 0;
  else if (t != LUA_TNIL) out = true;
  lua_pop(L_, 1);
  return out;
}

std::array<float, 4> TWindowStyle::GetQuad(const char* key, const std::array<float, 4>& def) const {
  if (!L_) return def;
  std::array<float, 4> out = def;
  if (Push(key) == LUA_TTABLE) {
    for (int i = 0; i < 4; ++i) {
      lua_rawgeti(L_, -1, i + 1);
      // Non-number entries keep the default component.
      if (lua_isnumber(L_, -1)) out[i] = static_cast<float>(lua_tonumber(L_, -1));
      lua_pop(L_, 1);
    }
  }
  lua_pop(L_, 1);
  return out;
}

std::unique_ptr<TLuaTable> TWindowStyle::GetTable(const char* key) const {
  if (!L_) return nullptr;
  // Any other type gives null.
  if (Push(key) == LUA_TTABLE) return std::make_unique<TLuaTable>(L_);
  lua_pop(L_, 1);
  return nullptr;
}

std::unique_ptr<TLuaFunction> TWindowStyle::GetFunction(const char* key) const {
  if (!L_) return nullptr;
  if (Push(key) == LUA_TFUNCTION) return std::make_unique<TLuaFunction>(L_);
  lua_pop(L_, 1);
  return nullptr;
}

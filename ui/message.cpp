/*
 * Exposes window messages to Lua as full userdata holding one TMessage pointer, with a registry
 * metatable whose __index answers "type" and "name" and whose __gc deletes the message.
 * PushMessage and ToMessage both fetch that metatable from the registry, so
 * RegisterMessageMetatable has to run first. Otherwise pushed values get no metatable and
 * ToMessage rejects them. TLuaMessageWrapper copies a message's kind, name and target and keeps a
 * script value with it.
 */
#include "ui/message.h"

#include <cstring>

#include "script/lang/lua.h"
#include "script/lua_handles.h"

namespace {

const char kMetatableKey[] = "qmMessageMetatable";

int MessageIndex(lua_State* L) {
  TMessage* m = ToMessage(L, 1);
  // A non-string key becomes the empty string and falls through to nil; numbers pass lua_isstring
  // and are compared as their text.
  const char* key = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
  if (m && strcmp(key, "type") == 0) {
    lua_pushnumber(L, m->kind);
  } else if (m && strcmp(key, "name") == 0) {
    // Pushing with the size keeps any embedded NUL bytes of the name.
    lua_pushlstring(L, m->name.data(), m->name.size());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int MessageGc(lua_State* L) {
  auto** slot = static_cast<TMessage**>(lua_touserdata(L, 1));
  if (slot && *slot) {
    // The slot is cleared after the delete, so a later ToMessage on this value yields null and
    // MessageIndex answers nil.
    delete *slot;
    *slot = nullptr;
  }
  return 0;
}

void PushMetatable(lua_State* L) {
  lua_pushstring(L, kMetatableKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
}

}  // namespace

bool TMessage::IsKindOf(const char* className) const { return strcmp(className, "TMessage") == 0; }

TLuaMessageWrapper::TLuaMessageWrapper(const TMessage& from, lua_State* L)
    : TMessage(from.kind, from.name, from.target), value_(std::make_unique<TLuaObjectWrapper>(L)) {}

TLuaMessageWrapper::~TLuaMessageWrapper() = default;

bool TLuaMessageWrapper::IsKindOf(const char* className) const {
  return strcmp(className, "TLuaMessageWrapper") == 0 || TMessage::IsKindOf(className);
}

void TLuaMessageWrapper::PushValue(lua_State* L) const { value_->Push(L); }

void RegisterMessageMetatable(lua_State* L) {
  lua_pushstring(L, kMetatableKey);
  lua_newtable(L);
  lua_pushstring(L, "__index");
  lua_pushcclosure(L, &MessageIndex, 0);
  lua_rawset(L, -3);
  lua_pushstring(L, "__gc");
  lua_pushcclosure(L, &MessageGc, 0);
  lua_rawset(L, -3);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void PushMessage(lua_State* L, std::unique_ptr<TMessage> message) {
  // The userdata now owns the message; MessageGc deletes it.
  auto** slot = static_cast<TMessage**>(lua_newuserdata(L, sizeof(TMessage*)));
  *slot = message.release();
  PushMetatable(L);
  lua_setmetatable(L, -2);
}

TMessage* ToMessage(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  // A relative index is made absolute because the pushes below shift the stack; pseudo-indices are
  // left alone. With 3 values, -1 becomes 3.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  if (!lua_getmetatable(L, index)) return nullptr;
  PushMetatable(L);
  // A raw comparison of the value's metatable with the registered one rejects userdata of any
  // other type.
  bool ours = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  if (!ours) return nullptr;
  return *static_cast<TMessage**>(lua_touserdata(L, index));
}

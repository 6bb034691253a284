#pragma once
// Script-state and script-value handles of the game-object layer.
//
// zvLua is a small value type around an interpreter state that either owns
// it (made fresh, closed on Release) or merely refers to it.
//
// zvLuaObj keeps one script value alive from native code: the value lives in
// the registry under a light-userdata key equal to the handle's address
// (the same scheme as TLuaObjectWrapper, so the two never collide). Every
// accessor pushes the value, reads, and leaves the stack as it found it.
// zvLuaTable marks a handle known to hold a table.
//
// Main thread only, like everything that touches a script state.
#include <cstdint>
#include <memory>
#include <string>

#include "gfx/geometry.h"

struct lua_State;

// Integer conversion used for integers, flags and enumeration values: a
// boolean reads 0 or 1; anything else is read as a number and truncated
// toward zero, saturating at the 32-bit limits; NaN and non-numbers read 0.
int32_t ToInteger(lua_State* L, int index);
int32_t SaturateToInt32(double value);

class zvLua {
 public:
  zvLua() = default;
  // A handle that refers to `L` without owning it.
  explicit zvLua(lua_State* L) : L_(L) {}
  // A handle that owns a fresh state.
  static zvLua CreateOwned();

  lua_State* State() const { return L_; }
  bool Owns() const { return owned_ != 0; }
  // Closes the state when owned; forgets it either way.
  void Release();

  int gettop() const;
  void settop(int top) const;
  void pop(int n) const;
  void pushnil() const;
  void pushnumber(double n) const;
  void pushboolean(bool b) const;
  void pushstring(const std::string& s) const;
  void pushvalue(int index) const;
  // Logs the stack, one line per slot, under `label`.
  void stackdump(const char* label) const;

 private:
  uint8_t owned_ = 0;
  lua_State* L_ = nullptr;
};

class zvLuaObj {
 public:
  // Takes (pops) the value on top of the stack of `L`; an empty stack is an
  // assertion and the handle then holds nil.
  zvLuaObj(lua_State* L, const char* name);
  virtual ~zvLuaObj();
  zvLuaObj(const zvLuaObj&) = delete;
  zvLuaObj& operator=(const zvLuaObj&) = delete;

  int Serial() const { return serial_; }
  const char* Name() const { return name_; }
  lua_State* State() const { return lua_.State(); }
  const zvLua& Lua() const { return lua_; }

  // Pushes the value held.
  void Push() const;
  int Type() const;

  void SetInt(const char* field, int value) const;
  void ClearField(const char* field) const;
  // value[field] = other's value (moved across when `other` lives on
  // another coroutine of the same state).
  void SetObject(const char* field, const zvLuaObj& other) const;
  bool HasField(const char* field) const;
  // Leave value[field] / value[index] on the stack.
  void PushField(const char* field) const;
  void PushElement(int index) const;
  // A handle to value[field] whatever its type.
  std::unique_ptr<zvLuaObj> ChildObj(const char* field) const;
  // A table handle to value[field]; null when it is not a table.
  std::unique_ptr<class zvLuaTable> ChildTable(const char* field) const;

  int32_t GetInt(const char* field) const;
  float GetFloat(const char* field) const;
  float GetFloat(int index) const;
  std::string GetString(const char* field) const;
  std::string GetString(int index) const;
  // Table value[field] read as "r", "g", "b", "a"; missing keys (or no table)
  // read 0.
  TColor GetColor(const char* field) const;
  // Table value[field] read as left/right/x/top/bottom/y/w/h, integers.
  TRect GetRect(const char* field) const;
  // Table value[field] read as "x", "y"; (0, 0) by default.
  TVec2 GetPoint(const char* field) const;

  // Constructions so far (process-wide), for diagnostics.
  static int SerialCounter();

 private:
  // Pushes value[field]; returns its type. The stack grows by one.
  int PushFieldValue(const char* field) const;

  int serial_;
  const char* name_;
  zvLua lua_;
};

class zvLuaTable : public zvLuaObj {
 public:
  using zvLuaObj::zvLuaObj;
  ~zvLuaTable() override;
};

// Readers of table records at a stack position, shared by the handles and
// the method dispatchers.
TColor ReadColorTable(lua_State* L, int index, float missing);
TRect ReadRectTable(lua_State* L, int index);
TVec2 ReadPointTable(lua_State* L, int index);

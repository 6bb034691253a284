/*
 * Wraps one Lua state for tests. The constructor opens the base, table, string and math libraries
 * and replaces the global print with a C closure that carries this object as its only upvalue, so
 * printed text collects in output_. Run and Eval each load a chunk, call it in protected mode and
 * reset the stack to its earlier top, so many calls can share one state; Run keeps the error text,
 * Eval returns it.
 */
#include "script_env.h"

#include "script/lang/lauxlib.h"
#include "script/lang/lualib.h"

ScriptEnv::ScriptEnv() : L_(lua_open()) {
  luaopen_base(L_);
  luaopen_table(L_);
  luaopen_string(L_);
  luaopen_math(L_);
  // Empties the stack the library openers may have left filled, before the closure is built.
  lua_settop(L_, 0);
  lua_pushlightuserdata(L_, this);
  lua_pushcclosure(L_, Print, 1);
  lua_setglobal(L_, "print");
}

ScriptEnv::~ScriptEnv() { lua_close(L_); }

// Like the library's print, but into output_; wide strings are kept as their
// units' low bytes.
int ScriptEnv::Print(lua_State* L) {
  // The upvalue is the pointer pushed in the constructor; the closure is only valid while this
  // object lives, and the destructor closes the state.
  auto* self = static_cast<ScriptEnv*>(lua_touserdata(L, lua_upvalueindex(1)));
  int n = lua_gettop(L);
  for (int i = 1; i <= n; i++) {
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, i);
    // Looks up the global tostring on every call, so a script that redefines tostring changes what
    // print writes.
    lua_call(L, 1, 1);
    if (i > 1) self->output_ += "\t";
    const char* s = lua_tostring(L, -1);
    if (s) self->output_.append(s, lua_strlen(L, -1));
    lua_pop(L, 1);
  }
  self->output_ += "\n";
  return 0;
}

bool ScriptEnv::Run(const std::string& source, const std::string& chunkname) {
  error_.clear();
  int top = lua_gettop(L_);
  int status = luaL_loadbuffer(L_, source.data(), source.size(), chunkname.c_str());
  if (status == 0) status = lua_pcall(L_, 0, 0, 0);
  if (status != 0) {
    const char* msg = lua_tostring(L_, -1);
    error_ = msg ? msg : "(non-string error)";
  }
  lua_settop(L_, top);
  return status == 0;
}

std::string ScriptEnv::Eval(const std::string& expr) {
  std::string src = "return " + expr;
  int top = lua_gettop(L_);
  int status = luaL_loadbuffer(L_, src.data(), src.size(), "=eval");
  if (status == 0) status = lua_pcall(L_, 0, 1, 0);
  std::string result;
  if (status != 0) {
    const char* msg = lua_tostring(L_, -1);
    result = std::string("error: ") + (msg ? msg : "?");
  } else {
    lua_getglobal(L_, "tostring");
    // Moves tostring below the returned value so lua_call passes that value as its single
    // argument.
    lua_insert(L_, -2);
    lua_call(L_, 1, 1);
    result = lua_tostring(L_, -1);
  }
  lua_settop(L_, top);
  return result;
}

#pragma once
// A script state for tests: the game's libraries (base, coroutine, string,
// table) plus math, with `print` writing into a string.
#include <string>

#include "script/lang/lua.h"

class ScriptEnv {
 public:
  ScriptEnv();
  ~ScriptEnv();
  ScriptEnv(const ScriptEnv&) = delete;
  ScriptEnv& operator=(const ScriptEnv&) = delete;

  lua_State* L() const { return L_; }
  // Compiles and runs `source`; true on success. The error message (compile
  // or run time) is in error().
  bool Run(const std::string& source, const std::string& chunkname = "=test");
  // Runs "return " + expr and gives tostring of its first result, or
  // "error: " + message.
  std::string Eval(const std::string& expr);
  const std::string& output() const { return output_; }
  const std::string& error() const { return error_; }
  void ClearOutput() { output_.clear(); }

 private:
  static int Print(lua_State* L);
  lua_State* L_;
  std::string output_;
  std::string error_;
};

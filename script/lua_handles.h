#pragma once
// Handles that keep one script value alive from engine code. Each handle
// stores its value in the interpreter's registry under a light-userdata key
// equal to the handle's own address; destroying the handle stores nil there.
// The interpreter state must outlive its handles. Handles are not copyable.
// A handle works on the state's main thread whichever coroutine made it: a
// coroutine may end (or be suspended) while the handle lives on.
#include <array>
#include <memory>
#include <string>

struct lua_State;

class TLuaObjectWrapper {
 public:
  // Takes (pops) the value on top of the stack of `L` (any thread).
  explicit TLuaObjectWrapper(lua_State* L);
  virtual ~TLuaObjectWrapper();
  TLuaObjectWrapper(const TLuaObjectWrapper&) = delete;
  TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;

  // Pushes the value held onto the main thread.
  void Push() const;
  // Pushes the value held onto another coroutine of the same state.
  void Push(lua_State* L) const;
  int Type() const;
  lua_State* State() const { return L_; }

 protected:
  lua_State* L_;
};

class TLuaTable : public TLuaObjectWrapper {
 public:
  using TLuaObjectWrapper::TLuaObjectWrapper;

  bool Has(const char* key) const;
  bool Has(double index) const;
  std::string GetString(const char* key, const std::string& def = std::string()) const;
  std::string GetString(double index, const std::string& def = std::string()) const;
  double GetNumber(const char* key, double def = 0) const;
  double GetNumber(double index, double def = 0) const;
  // A new handle to the sub-table, or null when the entry is not a table.
  std::unique_ptr<TLuaTable> GetTable(const char* key) const;
  std::unique_ptr<TLuaTable> GetTable(double index) const;
  // Entries 1..4 of the sub-table, each defaulting to `def`'s component;
  // `def` whole when there is no sub-table.
  std::array<float, 4> GetFloat4(const char* key, const std::array<float, 4>& def) const;
  std::array<float, 4> GetFloat4(double index, const std::array<float, 4>& def) const;

 private:
  // Pushes the entry (table below it is popped again); returns its type.
  int PushEntry(const char* key) const;
  int PushEntry(double index) const;
  std::array<float, 4> Float4FromTop(const std::array<float, 4>& def) const;
};

class TLuaFunction : public TLuaObjectWrapper {
 public:
  using TLuaObjectWrapper::TLuaObjectWrapper;
  // Calls the function with no arguments and one result (dropped) under
  // "_ALERT"; returns the error code, or 0 when the handle holds no function.
  int Call() const;
};

// A new coroutine of a state, kept alive while the handle exists.
class TLuaThread {
 public:
  explicit TLuaThread(lua_State* L);
  lua_State* Thread() const { return thread_; }

 private:
  lua_State* thread_;
  std::unique_ptr<TLuaObjectWrapper> keeper_;
};

// Calls the function below `nargs` arguments with "_ALERT" as the error
// handler; returns the error code. The handler is removed again.
int CallWithAlert(lua_State* L, int nargs, int nresults);

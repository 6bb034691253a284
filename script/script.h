#pragma once
// TScript: an interpreter state (or a coroutine of another state) that runs
// script code, and a task that resumes the script's coroutine on its clock.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/task.h"

struct lua_State;
class TLuaThread;
class TLuaFunction;

class TScript : public TAnimTask {
 public:
  // Opens a new state with the standard globals; "_SCRIPT" is this script.
  explicit TScript(TClock* clock = nullptr);
  // Runs on a new coroutine of `parent`'s state (sharing its globals).
  explicit TScript(lua_State* parent, TClock* clock = nullptr);
  ~TScript() override;

  lua_State* GetState() const { return state_; }
  // The coroutine running the script's body, or null before there is one.
  lua_State* GetCoroutine() const;
  bool IsSuspended() const;

  // Compiles (once, through the chunk cache), loads and runs a file.
  bool RunFile(const std::string& name);
  // Runs `text` (length -1: to its end) with the text as chunk name.
  void DoString(const char* text, int length = -1, int nresults = 0);
  // Calls the function below `nargs` arguments; returns the error code.
  int RunFunction(int nargs, int nresults);
  // Resumes the body coroutine with `nargs` values from the top of the
  // state's stack; returns the error code.
  int Resume(int nargs);

  // Result readers; each pops the value it reads.
  std::string PopString();
  double PopNumber();
  bool PopBool();
  std::array<float, 4> PopQuad();

  void SetGlobal(const char* name, const std::string& value);
  void SetGlobal(const char* name, double value);

  // Objects closed from inside a script call are deleted at the script's
  // next entry.
  template <class T>
  void AddPendingDelete(std::unique_ptr<T> object) {
    pendingDeletes_.push_back(std::shared_ptr<void>(std::move(object)));
  }
  size_t PendingDeleteCount() const { return pendingDeletes_.size(); }

  // Resumes the coroutine; stops the task when it fails or returns.
  bool Animate() override;

  // The script that owns `L`'s state ("_SCRIPT"), or null.
  static TScript* FromState(lua_State* L);

 protected:
  // Offered a call made while the coroutine waits; a script that queues it
  // returns true and runs it later. The base declines.
  virtual bool DeferCall(std::unique_ptr<TLuaFunction>& closure) { return false; }

 private:
  void DeletePending();
  void StartCoroutine();

  lua_State* state_ = nullptr;
  bool ownsState_ = false;
  std::unique_ptr<TLuaThread> thread_;  // when running on another state
  std::unique_ptr<TLuaThread> body_;    // the coroutine started by a chunk
  std::vector<std::shared_ptr<void>> pendingDeletes_;
  // The chunks this script ran, kept so the chunk cache holds them.
  std::vector<std::shared_ptr<class TScriptCode>> chunks_;
};

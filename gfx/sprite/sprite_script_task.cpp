/*
 * Runs a sprite's play as a Lua coroutine. Start pushes the named global function and resumes it,
 * and Animate resumes it on each due tick; either one stops the task once the function returns or
 * fails. TScriptTaskLink reaches the task through weak pointers and holds both the task and its
 * host only while the task runs.
 */
#include "gfx/sprite/sprite_script_task.h"

#include "app/log.h"
#include "script/lang/lua.h"

TSpriteScriptTask::TSpriteScriptTask(lua_State* host, TClock* clock) : TScript(host, clock) {}

int TSpriteScriptTask::Start(const std::string& name) {
  lua_State* L = GetState();
  lua_settop(L, 0);
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, LUA_GLOBALSINDEX);
  return ResumeCoroutine(0);
}

int TSpriteScriptTask::ResumeCoroutine(int nargs) {
  lua_State* L = GetState();
  running_ = true;
  int status = lua_resume(L, nargs);
  running_ = false;
  if (status != 0) {
    const char* msg = lua_tostring(L, -1);
    Log("TAnimatedSprite::Play: lua_resume error: %s", msg ? msg : "(error object is not a string)");
    Stop();
  } else if (!lua_isyielded(L)) {
    Stop();  // the play function returned
  }
  // Empties the stack after every resume, which drops the yielded values or the error object.
  lua_settop(L, 0);
  return status;
}

bool TSpriteScriptTask::Animate() {
  if (!lua_isyielded(GetState())) {
    Stop();
    return true;
  }
  ResumeCoroutine(0);
  return true;
}

bool TSpriteScriptTask::Alive() const { return running_ || lua_isyielded(GetState()); }

TScriptTaskLink::TScriptTaskLink(std::weak_ptr<TScript> task, std::weak_ptr<TScript> host)
    : task_(std::move(task)), host_(std::move(host)) {}

bool TScriptTaskLink::ShouldRun(int phase) {
  std::shared_ptr<TScript> task = task_.lock();
  // An expired task still reports due, so DoTask runs, returns false, and the list deletes the
  // link.
  return !task || task->ShouldRun(phase);
}

bool TScriptTaskLink::DoTask() {
  // The host first: locals go in reverse order, so the task (a coroutine of
  // the host's state) is released before its state.
  std::shared_ptr<TScript> host = host_.lock();
  std::shared_ptr<TScript> task = task_.lock();
  if (!task) return false;
  task->DoTask();
  return true;
}

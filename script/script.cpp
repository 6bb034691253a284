/*
 * Runs scripts on a Lua state that it either opens itself or borrows as a new coroutine of a
 * parent state. A chunk or call that returns a function turns that function into a coroutine body.
 * The animation task resumes that body on each Animate until it finishes or fails. Calls that
 * arrive while the body is suspended are bound into closures and handed to DeferCall instead of
 * running inside the wait. Queued deletions are flushed before each run or resume.
 */
#include "script/script.h"

#include <algorithm>
#include <cstring>

#include "app/log.h"
#include "script/lang/lua.h"
#include "script/lua_handles.h"
#include "script/script_code.h"
#include "script/script_globals.h"

namespace {

// The body of the global "GetClosure"; the engine stores it with a raw set.
const char kGetClosureSource[] =
    "return function( f, ... ) return function() return f( arg[1], arg[2], arg[3], arg[4], arg[5], arg[6] ); "
    "end; end";

// Restores a state's stack top when a scope ends.
class StackGuard {
 public:
  // Saves the top on entry so every early return in RunFile still drops load errors and chunk
  // results.
  explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~StackGuard() { lua_settop(L_, top_); }

 private:
  lua_State* L_;
  int top_;
};

std::string TopMessage(lua_State* L) {
  // lua_tostring gives null for values that are neither strings nor numbers, hence the fallback
  // text.
  const char* msg = lua_tostring(L, -1);
  return msg ? msg : "(error object is not a string)";
}

}  // namespace

TScript::TScript(TClock* clock) : TAnimTask(clock) {
  state_ = lua_open();
  ownsState_ = true;
  InstallStandardGlobals(state_);
  InstallFileLoader(state_);
  lua_pushstring(state_, "_SCRIPT");
  // FromState finds this object through the global "_SCRIPT". The borrowing constructor does not
  // set it.
  lua_pushlightuserdata(state_, this);
  lua_rawset(state_, LUA_GLOBALSINDEX);
  Stop();
}

TScript::TScript(lua_State* parent, TClock* clock) : TAnimTask(clock) {
  thread_ = std::make_unique<TLuaThread>(parent);
  state_ = thread_->Thread();
  Stop();
}

TScript::~TScript() {
  // Handles are released before lua_close because their destructors still write to the registry of
  // the open state.
  DeletePending();
  body_.reset();
  thread_.reset();
  if (ownsState_) lua_close(state_);
}

TScript* TScript::FromState(lua_State* L) {
  lua_pushstring(L, "_SCRIPT");
  lua_rawget(L, LUA_GLOBALSINDEX);
  void* p = lua_islightuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr;
  lua_pop(L, 1);
  return static_cast<TScript*>(p);
}

lua_State* TScript::GetCoroutine() const { return body_ ? body_->Thread() : nullptr; }

bool TScript::IsSuspended() const { return body_ && lua_isyielded(body_->Thread()); }

void TScript::DeletePending() {
  // Deleting may queue more objects; take the list first.
  while (!pendingDeletes_.empty()) {
    std::vector<std::shared_ptr<void>> doomed;
    doomed.swap(pendingDeletes_);
  }
}

bool TScript::RunFile(const std::string& name) {
  StackGuard guard(state_);
  std::string error;
  std::shared_ptr<TScriptCode> code = GetScriptCode(name, &error);
  // When the code cannot be fetched, `error` keeps the text from GetScriptCode. On a load failure
  // the message on the stack replaces it.
  int status = code ? LoadChunk(state_, code->Bytes(), name) : LUA_ERRFILE;
  if (status != 0) {
    if (code) error = TopMessage(state_);
    lua_pushstring(state_, "_ALERT");
    lua_rawget(state_, LUA_GLOBALSINDEX);
    if (lua_isfunction(state_, -1)) {
      lua_pushlstring(state_, error.data(), error.size());
      lua_pcall(state_, 1, 0, 0);
    }
    return false;
  }
  // Keeps each distinct code object alive as long as the script, without duplicates.
  if (std::find(chunks_.begin(), chunks_.end(), code) == chunks_.end()) chunks_.push_back(code);
  // Asks for one result, so a chunk that returns a function starts a coroutine.
  status = RunFunction(0, 1);
  if (status != 0) {
    Log("Failed to run script %s: %d", name.c_str(), status);
    return false;
  }
  return true;
}

void TScript::DoString(const char* text, int length, int nresults) {
  size_t len = length < 0 ? strlen(text) : static_cast<size_t>(length);
  std::string source(text, len);
  std::string path = "LUA_PATH='" + ScriptPath() + "' ;";
  // Runs an assignment of LUA_PATH before the user text; a failure only pops the error.
  if (LoadChunk(state_, path, path) == 0) {
    if (lua_pcall(state_, 0, 0, 0) != 0) lua_pop(state_, 1);
  } else {
    lua_pop(state_, 1);
  }

  // With no results wanted, one is still requested so a returned function can start a coroutine;
  // it is popped at the end.
  int want = nresults ? nresults : 1;
  const char* stage = "parsing";
  int status = LoadChunk(state_, source, source);
  if (status == 0) {
    stage = "running";
    status = RunFunction(0, want);
  }
  if (status != 0) {
    // The error value is popped before the message is reported through the global
    // "LuaErrorMessage", if it is a function.
    std::string interp = lua_isstring(state_, -1) ? TopMessage(state_) : std::string("unknown error");
    lua_pop(state_, 1);
    std::string message = "Lua Error: " + interp + "\n\twhen " + stage;
    Log("DoLuaString %s %s", message.c_str(), source.c_str());
    lua_pushstring(state_, "LuaErrorMessage");
    lua_rawget(state_, LUA_GLOBALSINDEX);
    if (lua_isfunction(state_, -1)) {
      lua_pushlstring(state_, message.data(), message.size());
      if (lua_pcall(state_, 1, 0, 0) != 0) lua_pop(state_, 1);
    } else {
      lua_pop(state_, 1);
    }
    return;
  }
  if (nresults == 0) lua_pop(state_, 1);
}

int TScript::RunFunction(int nargs, int nresults) {
  DeletePending();
  lua_State* L = state_;

  if (IsSuspended() && nresults <= 1) {
    // The coroutine is inside a wait: bind the call into a closure and let
    // the owner run it when the coroutine is ready for it.
    lua_pushstring(L, "GetClosure");
    lua_rawget(L, LUA_GLOBALSINDEX);
    // The helper is built once from kGetClosureSource and cached with a raw set. It binds up to
    // six arguments through the arg table.
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_pushstring(L, "GetClosure");
      if (LoadChunk(L, kGetClosureSource, "GetClosure") == 0 && CallWithAlert(L, 0, 1) == 0) {
        lua_pushvalue(L, -1);
        // Stack [name, fn] becomes [fn, name, fn]: rawset stores one copy and leaves the other for
        // the call.
        lua_insert(L, -3);  // name, function -> function, name, function
        lua_rawset(L, LUA_GLOBALSINDEX);
      } else {
        lua_pop(L, 2);  // the name and the error
        lua_pushnil(L);
      }
    }
    // Example: nargs=2 and stack [f,a,b,G] give index -4, so G moves below f and is called with
    // f,a,b.
    lua_insert(L, -(nargs + 2));
    int status = CallWithAlert(L, nargs + 1, 1);
    if (status != 0) {
      lua_pop(L, 1);
      if (nresults == 1) lua_pushnil(L);
      return status;
    }
    // The handle pops the closure off the stack. It runs at once only when DeferCall returns false
    // and the handle is still set.
    auto closure = std::make_unique<TLuaFunction>(L);
    if (!DeferCall(closure) && closure) closure->Call();
    // Callers that asked for one result find one.
    if (nresults == 1) lua_pushnil(L);
    return 0;
  }

  int status = CallWithAlert(L, nargs, nresults);
  if (status != 0) {
    if (nresults > 1)
      Log("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)", nresults, status);
    return status;
  }
  // Only a single function result, with no body already suspended, becomes a new coroutine body.
  if (!IsSuspended() && nresults == 1 && lua_isfunction(L, -1)) StartCoroutine();
  return 0;
}

void TScript::StartCoroutine() {
  body_ = std::make_unique<TLuaThread>(state_);
  lua_State* co = body_->Thread();
  // The copy is moved into the coroutine, so the caller still finds the function on the main
  // stack.
  lua_pushvalue(state_, -1);
  lua_xmove(state_, co, 1);
  if (due == -1) Schedule(0, true, true, false);
  if (lua_resume(co, 0) != 0) {
    Log("lua_resume error: %s", TopMessage(co).c_str());
    lua_settop(co, 0);
  }
  // A body that returned or failed before its first wait is not resumed.
  if (!lua_isyielded(co)) {
    lua_settop(co, 0);
    Stop();
  }
}

int TScript::Resume(int nargs) {
  DeletePending();
  if (!body_) {
    // Without a body the arguments are still popped, keeping the caller's stack balanced.
    lua_pop(state_, nargs);
    return LUA_ERRRUN;
  }
  lua_State* co = body_->Thread();
  // Arguments move from the main stack into the coroutine as resume values.
  if (nargs) lua_xmove(state_, co, nargs);
  int status = lua_resume(co, nargs);
  if (status != 0) {
    Log("lua_resume ERROR: %s", TopMessage(co).c_str());
    lua_pop(co, 1);
  } else if (!lua_isyielded(co)) {
    lua_settop(co, 0);  // the body returned: drop its results
  } else {
    lua_settop(co, 0);  // values passed to the yield
  }
  return status;
}

bool TScript::Animate() {
  int status = Resume(0);
  // Stops the task once the body fails or returns; true is returned either way.
  if (status != 0 || !IsSuspended()) Stop();
  return true;
}

std::string TScript::PopString() {
  std::string out;
  if (lua_isstring(state_, -1)) out.assign(lua_tostring(state_, -1), lua_strlen(state_, -1));
  lua_pop(state_, 1);
  return out;
}

double TScript::PopNumber() {
  // Non-numbers give 0.
  double n = lua_tonumber(state_, -1);
  lua_pop(state_, 1);
  return n;
}

bool TScript::PopBool() {
  bool out = false;
  switch (lua_type(state_, -1)) {
    case LUA_TNIL: break;
    case LUA_TBOOLEAN: out = lua_toboolean(state_, -1) != 0; break;
    case LUA_TNUMBER: out = lua_tonumber(state_, -1) != 0; break;
    // Strings give false and are logged rather than read as truthy.
    case LUA_TSTRING: Log("PopBool used on lua string %s", lua_tostring(state_, -1)); break;
    default:
      Log("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)", lua_type(state_, -1));
      break;
  }
  lua_pop(state_, 1);
  return out;
}

std::array<float, 4> TScript::PopQuad() {
  std::array<float, 4> q{0, 0, 0, 0};
  if (lua_istable(state_, -1)) {
    for (int i = 0; i < 4; ++i) {
      lua_rawgeti(state_, -1, i + 1);
      // Missing or non-number components become 0.
      q[i] = static_cast<float>(lua_tonumber(state_, -1));
      lua_pop(state_, 1);
    }
  }
  lua_pop(state_, 1);
  return q;
}

void TScript::SetGlobal(const char* name, const std::string& value) {
  lua_pushstring(state_, name);
  lua_pushlstring(state_, value.data(), value.size());
  lua_rawset(state_, LUA_GLOBALSINDEX);
}

void TScript::SetGlobal(const char* name, double value) {
  lua_pushstring(state_, name);
  lua_pushnumber(state_, value);
  lua_rawset(state_, LUA_GLOBALSINDEX);
}

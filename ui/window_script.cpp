/*
 * Connects the main script state to the window system. The constructor registers engine functions
 * and window creators, defines one script constructor per creator, runs the built-in layout
 * library and installs the script in the window manager. Building goes through GenericCreate,
 * which adds a child to the window on top of the build stack and pushes it; PopWindow and
 * PostCreate finish each level. Messages from the window manager reach the main coroutine through
 * DeliverToScript: the coroutine is resumed directly when it waits in HandleGetMessage, otherwise
 * the message is queued in gMessageQueue and gCommandQueue.
 */
#include "ui/window_script.h"

#include <algorithm>

#include "app/log.h"
#include "app/settings.h"
#include "script/binding.h"
#include "script/lang/lua.h"
#include "script/lua_handles.h"
#include "script/script_code.h"
#include "ui/fx_window.h"
#include "ui/layered_window.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/widgets/widget_creators.h"
#include "ui/window_manager.h"
#include "ui/window_script_functions.h"
#include "ui/window_style.h"

// The precompiled layout library, generated at build time.
extern const unsigned char kScreenInitChunk[];
extern const size_t kScreenInitChunkSize;

namespace {

// Pushes a message the way scripts see it: the value a script posted, or a
// new message userdata (an absent message becomes a kCommandOnly one).
void PushMessageValue(lua_State* L, std::unique_ptr<TMessage> message) {
  // A null message becomes a kCommandOnly message with an empty name, so the coroutine always gets
  // a value in the message slot.
  if (!message) message = std::make_unique<TMessage>(kCommandOnly, "");
  // A wrapper holds the value a script posted (see Post), so the script gets that same object back
  // rather than a new userdata.
  if (auto* wrapper = dynamic_cast<TLuaMessageWrapper*>(message.get())) {
    wrapper->PushValue(L);
    return;
  }
  PushMessage(L, std::move(message));
}

}  // namespace

TWindowScript::TWindowScript() {
  RegisterWindowScriptFunctions(*this);
  RegisterCreator("Window", &TWindow::Create);
  RegisterFxWindow(*this);
  RegisterWidgetCreators(*this);
  RegisterMessageMetatable(GetState());
  // Runs after every registration, so the library chunk can use the functions, constructors and
  // message metatable defined above.
  RunLibrary();
  // With no manager yet, the script is not installed anywhere.
  if (TWindowManager* m = TWindowManager::Get()) m->SetScript(this);
}

TWindowScript::~TWindowScript() {
  // Windows and queued messages may hold script values: they go while the
  // state is still open.
  if (TWindowManager* m = TWindowManager::Get(); m && m->Script() == this) {
    // Reached only when the manager's script is this one, so destroying another script leaves the
    // installed one untouched.
    m->Shutdown();
    m->SetScript(nullptr);
  }
}

// Null when the state's script is a plain TScript.
TWindowScript* TWindowScript::FromState(lua_State* L) { return dynamic_cast<TWindowScript*>(TScript::FromState(L)); }

bool TWindowScript::RunLibrary() {
  lua_State* L = GetState();
  // Built with an explicit length, so zero bytes inside the chunk are kept.
  std::string bytes(reinterpret_cast<const char*>(kScreenInitChunk), kScreenInitChunkSize);
  // The top is restored afterwards, so an error message or chunk results do not stay on the stack.
  int top = lua_gettop(L);
  int status = LoadChunk(L, bytes, "gScreenInit");
  if (status == 0) status = CallWithAlert(L, 0, 0);
  else Log("Lua error: %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "gScreenInit");
  lua_settop(L, top);
  // True only when both loading and running succeeded.
  return status == 0;
}

void TWindowScript::RegisterCreator(const std::string& typeName, TWindowCreator creator) {
  // Registering a name again replaces its creator and redefines its script function.
  creators_[typeName] = creator;
  // The constructor: records the type and returns the command that makes
  // the window.
  const std::string& n = typeName;
  // For "Button" this defines Button(table), which calls Creating('Button', table), sets
  // table.typename='Button' and returns a function calling DoWindow(table); GenericCreate later
  // picks the creator by that typename. The name is pasted into source text, so it must be a valid
  // identifier with no quote.
  std::string text = "function " + n + "( table )\tCreating( '" + n + "', table );\ttable.typename='" + n +
                     "';\n\treturn function() DoWindow( table ) end end;";
  DoString(text.c_str());
}

TWindowCreator TWindowScript::FindCreator(const std::string& typeName) const {
  auto it = creators_.find(typeName);
  return it == creators_.end() ? nullptr : it->second;
}

void TWindowScript::SetTopLayer(TModalWindow* layer) {
  // Any half-built windows drop off the stack; the new layer becomes the bottom entry, which
  // PopWindow never removes.
  buildStack_.clear();
  if (layer) buildStack_.push_back(layer);
}

void TWindowScript::ForgetWindow(TWindow* window) {
  auto it = std::find(buildStack_.begin(), buildStack_.end(), window);
  // Erases the window and every entry pushed after it: [layer, A, B] without A leaves [layer].
  if (it != buildStack_.end()) buildStack_.erase(it, buildStack_.end());
}

bool TWindowScript::GenericCreate(std::unique_ptr<TLuaTable> t) {
  if (!t) return false;
  std::string type = t->GetString("typename");
  TWindowCreator creator = FindCreator(type);
  TWindow* parent = CurrentWindow();
  // An unknown type is logged; a missing parent fails without a log.
  if (!creator) {
    Log("GenericCreate: no window type '%s'", type.c_str());
    return false;
  }
  if (!parent) return false;
  TWindow* w = parent->AddChild(creator(), true);
  if (!w) return false;
  TWindowStyle style(t.get());
  w->Init(style);
  // Pushed so the children built next go inside it; PopWindow undoes this.
  buildStack_.push_back(w);
  if (GetSettingFlag("verbosedebug")) Log("Window created: '%s' (%s)", w->GetName().c_str(), type.c_str());
  // Set after Init, so scripts read the size the new window ended up with.
  SetGlobal("gDialogWidth", static_cast<double>(w->Width()));
  SetGlobal("gDialogHeight", static_cast<double>(w->Height()));
  if (creationHook_) creationHook_->OnWindowCreated(w, style);
  return true;
}

void TWindowScript::PopWindow() {
  // Never pops the last entry: [layer, A] becomes [layer], and [layer] stays.
  if (buildStack_.size() > 1) buildStack_.pop_back();
}

void TWindowScript::PostCreate(std::unique_ptr<TLuaTable> t, std::string typeName) {
  // PostInit goes to the window still on top of the stack; typeName is unused.
  TWindow* w = CurrentWindow();
  if (!w || !t) return;
  TWindowStyle style(t.get());
  w->PostInit(style);
}

void TWindowScript::DeliverToScript(std::unique_ptr<TMessage> message, std::unique_ptr<TLuaFunction> command) {
  lua_State* L = GetState();
  // The coroutine yielded in HandleGetMessage. The wait state is reset first, since the resumed
  // code may wait again; it gets the message plus, when given, the command as one or two values.
  if (waitState_ == kWaitingForMessage && IsSuspended()) {
    waitState_ = 0;
    PushMessageValue(L, std::move(message));
    int n = 1;
    if (command) {
      command->Push(L);
      n = 2;
    }
    // After a failed resume the wait state is cleared, so later messages do not take this path.
    if (Resume(n) != 0) waitState_ = 0;
    return;
  }
  // The message is dropped on this path; only the command runs.
  if (IsSuspended()) {
    // Busy elsewhere (not waiting for messages): run the command now.
    if (command) command->Call();
    return;
  }
  // Values pass through temporary globals because DoString runs source text, which cannot name a
  // stack slot; each string sets its global back to nil.
  int top = lua_gettop(L);
  if (message) {
    lua_pushstring(L, "gMessageToQueue");
    PushMessageValue(L, std::move(message));
    lua_rawset(L, LUA_GLOBALSINDEX);
    DoString("table.insert(gMessageQueue,gMessageToQueue); gMessageToQueue=nil;");
  }
  if (command) {
    lua_pushstring(L, "gMessageCommand");
    command->Push(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    DoString("table.insert(gCommandQueue,gMessageCommand); gMessageCommand=nil;");
  }
  lua_settop(L, top);
}

// The same first two paths as DeliverToScript without a message: nil fills the message slot. False
// tells the caller the closure was not taken.
bool TWindowScript::DeferCall(std::unique_ptr<TLuaFunction>& closure) {
  if (waitState_ == kWaitingForMessage && IsSuspended()) {
    waitState_ = 0;
    lua_State* L = GetState();
    lua_pushnil(L);
    closure->Push(L);
    Resume(2);
    return true;
  }
  if (IsSuspended()) {
    closure->Call();
    return true;
  }
  return false;
}

void TWindowScript::ResumeOnce() {
  if (!IsSuspended()) return;
  waitState_ = 0;
  // The coroutine receives no values.
  Resume(0);
}

bool TWindowScript::Animate() {
  // A coroutine that returned or failed is not resumed again.
  if (!IsSuspended()) {
    // A finished coroutine is stopped and the base step is skipped.
    Stop();
    return true;
  }
  // kWaitingForMessage holds afterwards only if it is set again during the base step.
  waitState_ = 0;
  return TScript::Animate();
}

void TWindowScript::RegisterPushModal() {
  RegisterPushModalFunction(GetState());
}

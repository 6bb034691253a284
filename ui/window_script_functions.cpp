/*
 * Implements the engine functions of the main script state and registers them under their script
 * names. Most act on the window manager's top modal layer: building helpers use the script's build
 * stack, lookups search the top layer by name (some also the layers below), and widget operations
 * cast the found window to a widget interface, logging when it lacks one. Messages posted by
 * scripts travel as wrappers holding the script value on the main state; HandleGetMessage is where
 * the main coroutine yields to wait for them, so that DeliverToScript can resume it. Movie
 * functions forward to the player the script holds.
 */
#include "ui/window_script_functions.h"

#include <cstdlib>

#include "app/clock.h"
#include "app/log.h"
#include "app/platform.h"
#include "app/settings.h"
#include "res/strings/string_table.h"
#include "script/binding.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/script_number.h"
#include "ui/layered_window.h"
#include "ui/layout_coords.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/pressable.h"
#include "ui/widget_interfaces.h"
#include "ui/window_manager.h"
#include "ui/window_renderer.h"
#include "ui/window_script.h"

namespace {

// Null when there is no manager or no modal layer.
TModalWindow* Top() {
  TWindowManager* m = TWindowManager::Get();
  return m ? m->TopModal() : nullptr;
}

// A window of the top layer, by name.
TWindow* FindInTop(const std::string& name) {
  TModalWindow* top = Top();
  // Only the top layer's subtree is searched; a name living only in a lower layer is not found.
  return top ? top->FindChild(name, -1) : nullptr;
}

// Searched in the top layer, then in each window above it (the layers
// below).
TWindow* FindUpwards(const std::string& name) {
  // The first match wins, so with layer L2 above L1, L2 is searched before L1.
  for (TWindow* w = Top(); w; w = w->GetParent())
    if (TWindow* found = w->FindChild(name, -1)) return found;
  return nullptr;
}

template <class Widget>
Widget* FindWidget(const char* function, const std::string& name) {
  TWindow* w = FindInTop(name);
  if (!w) {
    Log("%s: no window named '%s'", function, name.c_str());
    return nullptr;
  }
  // A window of the wrong kind yields null after its own log, like a missing one.
  auto* widget = dynamic_cast<Widget*>(w);
  if (!widget) Log("%s: window '%s' is not a widget of that kind", function, name.c_str());
  return widget;
}

// Null when the state's script is not a TWindowScript; callers check for it.
TWindowScript* ScriptOf(lua_State* L) { return TWindowScript::FromState(L); }

// ---- Building -------------------------------------------------------------

void SetWindowName(TWindowScript* s, const std::string& name) {
  // Renames the window being built; does nothing when the stack is empty.
  if (TWindow* w = s->CurrentWindow()) w->SetName(name);
}

std::string PushModal(std::string name) {
  TWindowManager* m = TWindowManager::Get();
  // Without a manager the identifier is empty.
  if (!m) return std::string();
  auto layer = std::make_unique<TModalWindow>();
  layer->SetName(name);
  // Read before the move, after which `layer` is empty.
  std::string id = layer->Identifier();
  m->PushModal(std::move(layer));
  return id;
}

void DoPopModal(std::string nameOrId) {
  if (TWindowManager* m = TWindowManager::Get()) m->CloseModal(nameOrId);
}

void ClearModalChildren() {
  TModalWindow* top = Top();
  if (!top) return;
  // Leaves the top layer empty, at the origin and of zero size, ready to be rebuilt.
  top->Tasks().Clear();
  top->DeleteChildren();
  top->MoveTo(0, 0);
  top->SetSize(0, 0);
}

double GetWindowDepth() {
  int depth = 0;
  // Counts only windows flagged kWindowModal from the top layer upward: two modal layers with a
  // plain window between them give 2; no layer gives 0.
  for (TWindow* w = Top(); w; w = w->GetParent())
    if (w->GetFlags() & kWindowModal) ++depth;
  return depth;
}

void SetTopModalOnly(bool on) {
  if (TWindowManager* m = TWindowManager::Get()) m->SetTopModalOnly(on);
}

void DestroyWindow(std::string name) {
  TWindowManager* m = TWindowManager::Get();
  TWindow* w = FindInTop(name);
  if (!m || !w) return;
  // A layer leaves through the modal stack.
  if (auto* layer = dynamic_cast<TModalWindow*>(w)) {
    m->CloseModal(layer->Identifier());
    return;
  }
  // The window is detached now and deleted later through the manager's queue; a window with no
  // parent is left as it is.
  if (TWindow* parent = w->GetParent()) m->QueueDelete(parent->RemoveChild(w));
}

void SetPosition(std::string name, double x, double y) {
  TWindow* w = FindInTop(name);
  if (!w) return;
  // A window with no parent is positioned against a size of 0 by 0.
  int pw = w->GetParent() ? w->GetParent()->Width() : 0;
  int ph = w->GetParent() ? w->GetParent()->Height() : 0;
  // Each axis is resolved from the script value, the window's size and the parent's size on that
  // axis.
  w->MoveTo(ResolvePosition(ScriptInt(x), w->Width(), pw), ResolvePosition(ScriptInt(y), w->Height(), ph));
}

// ---- Widgets --------------------------------------------------------------

bool EnableWindow(std::string name, bool on) {
  // Also finds windows in the layers below the top one.
  TWindow* w = FindUpwards(name);
  if (!w) return false;
  if (on) {
    w->AddFlags(kWindowVisible);
  } else {
    w->ClearFlags(kWindowVisible);
    // A hidden pressable gets OnMouseLeave, as the pointer can no longer be over it.
    if (dynamic_cast<TPressable*>(w)) w->OnMouseLeave();
  }
  // Returns false only when no window of that name exists.
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
  return true;
}

bool GetButtonToggleState(std::string name) {
  auto* t = dynamic_cast<TToggleable*>(FindUpwards(name));
  // False when the window is missing or cannot toggle.
  return t && t->IsOn();
}

void SetButtonToggleState(std::string name, bool on) {
  // Unlike the getter, this sets every match, one per layer from the top down.
  for (TWindow* w = Top(); w; w = w->GetParent())
    if (auto* t = dynamic_cast<TToggleable*>(w->FindChild(name, -1))) t->SetOn(on);
}

std::string GetLabel(std::string name) {
  TWindow* w = FindInTop(name);
  // Failures come back as text, not errors: name "ok" gives "ok_is_not_found".
  if (!w) return name + "_is_not_found";
  auto* labelled = dynamic_cast<TLabelled*>(w);
  if (!labelled) return name + "_is_not_a_TText_window_or_TButton";
  return labelled->GetLabel();
}

void SetLabel(std::string name, std::string text) {
  if (auto* labelled = FindWidget<TLabelled>("SetLabel", name)) labelled->SetLabel(text);
}

int SetCommand(lua_State* L) {
  // A non-string name becomes an empty name, which FindWidget logs as not found.
  std::string name = lua_isstring(L, 1) ? lua_tostring(L, 1) : "";
  auto* target = FindWidget<TCommandTarget>("SetCommand", name);
  // A non-function argument leaves the old command in place.
  if (!target || !lua_isfunction(L, 2)) return 0;
  // Kept on the main state: the calling coroutine may not live as long.
  lua_State* main = ScriptOf(L) ? ScriptOf(L)->GetState() : L;
  lua_pushvalue(L, 2);
  // The copy is moved to the top of the main stack, where the TLuaFunction is built from it.
  lua_xmove(L, main, 1);
  target->SetCommand(std::make_unique<TLuaFunction>(main));
  return 0;
}

void SetBitmap(std::string name, std::string image, double scale) {
  if (auto* holder = FindWidget<TImageHolder>("_SetBitmap", name))
    holder->SetImageByName(image, ScriptNumberTo<float>(scale));
}

bool ImageLoaded(std::string name) {
  auto* holder = dynamic_cast<TImageHolder*>(FindInTop(name));
  return holder && holder->HasImage();
}

void FillRect(std::unique_ptr<TLuaTable> rect, std::unique_ptr<TLuaTable> colour) {
  TWindowRenderer* r = GetWindowRenderer();
  TWindowManager* m = TWindowManager::Get();
  if (!r || !rect || !m || !m->GetScreen()) return;
  TWindowRect want{ScriptInt(rect->GetNumber(1.0)), ScriptInt(rect->GetNumber(2.0)), ScriptInt(rect->GetNumber(3.0)),
                   ScriptInt(rect->GetNumber(4.0))};
  // The rectangle is clipped to the screen; one entirely off-screen draws nothing.
  TWindowRect area = Intersect(want, m->GetScreen()->GetScreenRect());
  if (area.IsEmpty()) return;
  // Colour defaults to opaque white and each missing channel to 1: {1, 0, 0} gives red with alpha
  // 1.
  float c[4] = {1, 1, 1, 1};
  if (colour)
    for (int i = 0; i < 4; ++i) c[i] = ScriptNumberTo<float>(colour->GetNumber(static_cast<double>(i + 1), 1.0));
  r->FillRect(area, c[0], c[1], c[2], c[3]);
}

// ---- Keys and focus -------------------------------------------------------

void RegisterHotkey(std::string key, std::string button) {
  // Ignored when there is no layer.
  if (TModalWindow* top = Top()) top->RegisterHotKey(key, button);
}

std::string TagHotKey(std::string key, std::string label) {
  // Underlines the first occurrence of the key's last byte, case-sensitively: key "@a" and label
  // "Save" give "S<u>a</u>ve". An empty key or no match returns the label unchanged.
  if (key.empty()) return label;
  size_t at = label.find(key.back());
  if (at == std::string::npos) return label;
  return label.substr(0, at) + "<u>" + label[at] + "</u>" + label.substr(at + 1);
}

int StripKeyFromLabel(lua_State* L) {
  // lua_strlen keeps embedded zero bytes.
  std::string label = lua_isstring(L, 1) ? std::string(lua_tostring(L, 1), lua_strlen(L, 1)) : std::string();
  std::string key;
  // Only the first '&' is handled.
  size_t at = label.find('&');
  if (at != std::string::npos) {
    // The key is "@" plus the byte after '&', only when that byte is ASCII; '&' is removed either
    // way. "&Open" gives ("Open", "@O"), and a trailing "&" gives an empty key.
    if (at + 1 < label.size() && static_cast<unsigned char>(label[at + 1]) < 0x80) key = std::string("@") + label[at + 1];
    label.erase(at, 1);
  }
  lua_pushlstring(L, label.data(), label.size());
  lua_pushlstring(L, key.data(), key.size());
  return 2;
}

void RealSetFocus(std::string name) {
  TWindowManager* m = TWindowManager::Get();
  // Focus can move only to a window of the top layer.
  if (TWindow* w = FindInTop(name); m && w) m->SetFocus(w);
}

void UpdateWindow() {
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
}

// ---- Platform, settings and strings ---------------------------------------

double GetTimer() { return PlatformTimeMs(); }

std::string GetConfig(std::string key, std::string def) { return GetSetting(key, def); }

bool IsEnabled(std::string key) { return GetSettingFlag(key); }

void StringToClipboard(std::string text) {
  if (TPlatform* p = TPlatform::Get()) p->SetClipboardText(text);
}

std::string GetString(std::string label, std::string p1, std::string p2, std::string p3, std::string p4,
                      std::string p5) {
  // A leading '#' marks literal text: "#Hello" gives "Hello" with no lookup and no parameters.
  if (!label.empty() && label[0] == '#') return label.substr(1);
  TPlatform* p = TPlatform::Get();
  TStringTable* table = p ? p->GetStringTable() : nullptr;
  // Without a string table a visible placeholder comes back instead of the label.
  if (!table) return "#####";
  return table->LookupWithParams(label, p1, p2, p3, p4, p5);
}

// ---- Messages -------------------------------------------------------------

int CreateNamedMessage(lua_State* L) {
  int kind = ScriptInt(lua_tonumber(L, 1));
  std::string name = lua_isstring(L, 2) ? std::string(lua_tostring(L, 2), lua_strlen(L, 2)) : std::string();
  PushMessage(L, std::make_unique<TMessage>(kind, name));
  return 1;
}

int CreateCloseMessage(lua_State* L) {
  TModalWindow* top = Top();
  // The close message names the top layer; with no layer the name is empty.
  PushMessage(L, std::make_unique<TMessage>(kCloseWindow, top ? top->Identifier() : std::string()));
  return 1;
}

int Post(lua_State* L, bool toParent) {
  TMessage* message = ToMessage(L, 1);
  TWindowManager* m = TWindowManager::Get();
  // Only a non-message argument raises an error; with no manager the post is ignored.
  if (!message) return luaL_error(L, "PostMessage: the argument is not a message");
  if (!m) return 0;
  TWindowScript* script = ScriptOf(L);
  lua_State* main = script ? script->GetState() : L;
  lua_pushvalue(L, 1);
  // The message value is kept on the main state, since the posting coroutine may end before
  // delivery; PushMessageValue later hands this same value back.
  lua_xmove(L, main, 1);
  auto wrapper = std::make_unique<TLuaMessageWrapper>(*message, main);
  if (toParent) {
    TModalWindow* top = m->TopModal();
    // Targets the window below the top layer, or null when there is none.
    wrapper->target = top ? top->GetParent() : nullptr;
  }
  m->PostMessage(std::move(wrapper));
  return 0;
}

int PostMessage(lua_State* L) { return Post(L, false); }
int PostMessageToParent(lua_State* L) { return Post(L, true); }

int HandleGetMessage(lua_State* L) {
  TWindowScript* s = ScriptOf(L);
  // Only the main coroutine may wait, because DeliverToScript resumes that one.
  if (!s || L != s->GetCoroutine()) return luaL_error(L, "HandleGetMessage called outside the main coroutine");
  // A number argument goes to Schedule; otherwise Stop is called.
  if (lua_isnumber(L, 1)) s->Schedule(ScriptNumberTo<int32_t>(lua_tonumber(L, 1)), true, true, false);
  else s->Stop();
  // Set before yielding, so the next DeliverToScript or DeferCall resumes this coroutine directly.
  s->SetWaitState(TWindowScript::kWaitingForMessage);
  lua_pushstring(L, "gYieldResult");
  lua_rawget(L, LUA_GLOBALSINDEX);
  // Yields the value of gYieldResult; the values later given to Resume become this function's
  // results in the script.
  return lua_yield(L, 1);
}

// ---- Movies ---------------------------------------------------------------

int StartMovie(lua_State* L) {
  TWindowScript* s = ScriptOf(L);
  std::string file = lua_isstring(L, 1) ? lua_tostring(L, 1) : "";
  bool ok = false;
  // Arguments 2 and 3 are read as truthy flags. With no player it returns false, logging only when
  // a file was named.
  if (s && s->MoviePlayer()) ok = s->MoviePlayer()->Start(file, lua_toboolean(L, 2) != 0, lua_toboolean(L, 3) != 0);
  else if (!file.empty()) Log("StartMovie: no movie player for %s", file.c_str());
  lua_pushboolean(L, ok);
  return 1;
}

int IsMoviePlaying(lua_State* L) {
  TWindowScript* s = ScriptOf(L);
  // False when there is no player.
  lua_pushboolean(L, s && s->MoviePlayer() && s->MoviePlayer()->IsPlaying());
  return 1;
}

int StopMovie(lua_State* L) {
  TWindowScript* s = ScriptOf(L);
  if (s && s->MoviePlayer()) s->MoviePlayer()->Stop();
  return 0;
}

}  // namespace

// Kept separate so "PushModal" can be registered again on its own.
void RegisterPushModalFunction(lua_State* L) { RegisterFunction(L, "PushModal", &PushModal); }

void RegisterWindowScriptFunctions(TWindowScript& script) {
  lua_State* L = script.GetState();
  // Bound to this script object, which must outlive calls from the state.
  RegisterMethod(L, "GenericCreate", &script, &TWindowScript::GenericCreate);
  RegisterMethod(L, "PopWindow", &script, &TWindowScript::PopWindow);
  RegisterMethod(L, "PostCreate", &script, &TWindowScript::PostCreate);
  RegisterRaw(L, "SetWindowName", [](lua_State* L) -> int {
    TWindowScript* s = ScriptOf(L);
    if (s && lua_isstring(L, 1)) SetWindowName(s, std::string(lua_tostring(L, 1), lua_strlen(L, 1)));
    return 0;
  });
  RegisterRaw(L, "DoFitToChildren", [](lua_State* L) -> int {
    TWindowScript* s = ScriptOf(L);
    if (TWindow* w = s ? s->CurrentWindow() : nullptr) w->FitToChildren();
    return 0;
  });
  RegisterRaw(L, "DoSelectLayer", [](lua_State* L) -> int {
    TWindowScript* s = ScriptOf(L);
    // Acts only when the window being built is layered.
    if (auto* layered = dynamic_cast<TLayeredWindow*>(s ? s->CurrentWindow() : nullptr))
      layered->SelectLayer(ScriptInt(lua_tonumber(L, 1)));
    return 0;
  });
  RegisterPushModalFunction(L);
  RegisterFunction(L, "DoPopModal", &DoPopModal);
  RegisterFunction(L, "ClearModalChildren", &ClearModalChildren);
  RegisterFunction(L, "GetWindowDepth", &GetWindowDepth);
  RegisterFunction(L, "SetTopModalOnly", &SetTopModalOnly);
  RegisterFunction(L, "DestroyWindow", &DestroyWindow);
  RegisterFunction(L, "SetPosition", &SetPosition);
  RegisterFunction(L, "EnableWindow", &EnableWindow);
  RegisterFunction(L, "GetButtonToggleState", &GetButtonToggleState);
  RegisterFunction(L, "SetButtonToggleState", &SetButtonToggleState);
  RegisterFunction(L, "GetLabel", &GetLabel);
  RegisterFunction(L, "SetLabel", &SetLabel);
  RegisterRaw(L, "SetCommand", &SetCommand);
  RegisterFunction(L, "_SetBitmap", &SetBitmap);
  RegisterFunction(L, "ImageLoaded", &ImageLoaded);
  RegisterFunction(L, "FillRect", &FillRect);
  RegisterFunction(L, "_RegisterHotkey", &RegisterHotkey);
  RegisterFunction(L, "TagHotKey", &TagHotKey);
  RegisterRaw(L, "StripKeyFromLabel", &StripKeyFromLabel);
  RegisterFunction(L, "RealSetFocus", &RealSetFocus);
  RegisterFunction(L, "UpdateWindow", &UpdateWindow);
  RegisterFunction(L, "GetTimer", &GetTimer);
  RegisterFunction(L, "GetConfig", &GetConfig);
  RegisterFunction(L, "IsEnabled", &IsEnabled);
  RegisterFunction(L, "StringToClipboard", &StringToClipboard);
  RegisterFunction(L, "_GetString", &GetString);
  RegisterRaw(L, "CreateNamedMessage", &CreateNamedMessage);
  RegisterRaw(L, "CreateCloseMessage", &CreateCloseMessage);
  RegisterRaw(L, "PostMessage", &PostMessage);
  RegisterRaw(L, "PostMessageToParent", &PostMessageToParent);
  RegisterRaw(L, "HandleGetMessage", &HandleGetMessage);
  RegisterRaw(L, "StartMovie", &StartMovie);
  RegisterRaw(L, "IsMoviePlaying", &IsMoviePlaying);
  RegisterRaw(L, "StopMovie", &StopMovie);
}

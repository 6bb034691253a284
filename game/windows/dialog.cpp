/*
 * Builds script-driven modal dialogs from native code. Open pushes a TDialog onto the window
 * manager's modal stack. OnAdded then hands the body and title to the script through gDialogTable,
 * runs the layout file, and, when the main script is suspended waiting for a message, queues a
 * function that waits for this dialog to close. OnMessage takes "http=" messages and opens
 * permitted addresses through a replaceable opener, and InstallScriptErrorBox routes script errors
 * into such dialogs.
 */
#include "game/windows/dialog.h"

#include "app/platform.h"
#include "game/adventure/debug_trace.h"
#include "script/lang/lua.h"
#include "script/lua_handles.h"
#include "ui/message.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

// Initialised on first use; while empty, OpenAddress uses the platform instead.
std::function<bool(const std::string&)>& AddressOpener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}

bool OpenAddress(const std::string& address) {
  if (AddressOpener()) return AddressOpener()(address);
  TPlatform* platform = TPlatform::Get();
  // Having no platform counts as a failed open.
  return platform && platform->ShellOpen(address);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// gDialogTable[key] = text, making the table when there is none.
void SetDialogField(lua_State* L, const char* key, const std::string& text) {
  // The rawget leaves the global or nil on top; when a new table is made, pushvalue copies it so
  // that rawset stores one copy and one stays for the field write. The final pop leaves the stack
  // as deep as it was on entry.
  lua_pushstring(L, "gDialogTable");
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, "gDialogTable");
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
  }
  lua_pushstring(L, key);
  // The length is passed explicitly, so the whole string is stored, including any zero bytes.
  lua_pushlstring(L, text.data(), text.size());
  lua_settable(L, -3);
  lua_pop(L, 1);
}

}  // namespace

TDialog::TDialog(std::string layout, std::string body, std::string title)
    : layout_(std::move(layout)), body_(std::move(body)), title_(std::move(title)) {}

void TDialog::SetAddressOpener(std::function<bool(const std::string&)> opener) { AddressOpener() = std::move(opener); }

TDialog* TDialog::Open(const std::string& layout, const std::string& body, const std::string& title,
                       const std::string& name) {
  TWindowManager* m = TWindowManager::Get();
  if (!m) return nullptr;
  auto dialog = std::make_unique<TDialog>(layout, body, title);
  dialog->SetName(name);
  // The pointer is taken before ownership moves into the manager, which then decides how long the
  // dialog lives.
  TDialog* raw = dialog.get();
  m->PushModal(std::move(dialog));
  return raw;
}

bool TDialog::OnAdded() {
  TWindowManager* m = TWindowManager::Get();
  TWindowScript* script = m ? m->Script() : nullptr;
  // The layout places its windows in the layer, which covers its parent.
  if (Width() == 0 && GetParent()) SetSize(GetParent()->Width(), GetParent()->Height());
  if (script) {
    lua_State* L = script->GetState();
    SetDialogField(L, "body", body_);
    SetDialogField(L, "title", title_);
    script->RunFile(layout_);
    // Example: with the identifier dlg1, the chunk defines gDialogFunction() as a call to
    // WaitForCloseMessage('dlg1'); the identifier is placed between single quotes as it stands.
    std::string wait = "function gDialogFunction() WaitForCloseMessage('" + Identifier() + "'); end;";
    script->DoString(wait.c_str(), static_cast<int>(wait.size()));
    // Only a main script that waits for messages can take the wait as its
    // next command; one that is running now (the dialog was opened from
    // it) would run the command after its next message, which may be this
    // dialog's own close, and then wait for ever.
    if (script->WaitState() == TWindowScript::kWaitingForMessage && script->IsSuspended()) {
      lua_pushstring(L, "gDialogFunction");
      lua_rawget(L, LUA_GLOBALSINDEX);
      // Built from the function that the rawget left on top of the stack, then handed to the main
      // script as its next command.
      auto command = std::make_unique<TLuaFunction>(L);
      script->DeliverToScript(nullptr, std::move(command));
    }
  }
  return TModalWindow::OnAdded();
}

bool TDialog::OnMessage(TMessage& message) {
  // Close messages always go to the base class, even when their name starts with "http=".
  if (message.kind != kCloseWindow && StartsWith(message.name, "http=")) {
    // substr(5) drops the five characters of "http=": "http=ADDRESS" yields "ADDRESS", and a bare
    // "http=" yields an empty string, which is swallowed.
    std::string address = message.name.substr(5);
    if (address.empty()) return true;
    if (StartsWith(address, "http://") || StartsWith(address, "https://")) {
      if (!OpenAddress(address)) DebugTrace("TDialog: could not open %s\n", address);
    } else {
      DebugTrace("TDialog: only http and https addresses open, not %s\n", address);
    }
    // Every "http=" message is consumed here, whether it opened or not, so none of them reach
    // TModalWindow.
    return true;
  }
  return TModalWindow::OnMessage(message);
}

std::unique_ptr<ScriptErrorBoxRegistration> InstallScriptErrorBox() {
  return std::make_unique<ScriptErrorBoxRegistration>([](const std::string& title, const std::string& text) {
    // Each reported error opens a dialog of its own, named after the layout path; the returned
    // pointer is not used.
    TDialog::Open("scripts/ok.lua", "#" + text, "#" + title, "scripts/ok.lua");
  });
}

#pragma once
// TDialog ("TDialog"): a modal dialog made from native code with a layout
// file, a body text and a title. When it is pushed it puts the body and the
// title into the script table gDialogTable (as plain strings: the texts
// are never run as script), runs the layout file in the window scripts'
// main state, and, when the main script is waiting for messages, makes it
// wait until this dialog closes (through "gDialogFunction").
//
// A message named "http=ADDRESS" is taken by the dialog: http:// and
// https:// addresses open with the desktop's handler; others are logged and
// dropped.
//
// The script error box: ReportScriptError and "GlobalLuaError" open a
// TDialog of "scripts/ok.lua" with the title "#" + context and the body
// "#" + message (the '#' keeps both out of the string table).
#include <functional>
#include <memory>
#include <string>

#include "ui/modal_window.h"

class ScriptErrorBoxRegistration;

class TDialog : public TModalWindow {
 public:
  TDialog() = default;
  TDialog(std::string layout, std::string body, std::string title);
  static std::unique_ptr<TWindow> Create() { return std::make_unique<TDialog>(); }
  const char* GetClassName() const override { return "TDialog"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TDialog::Create || TModalWindow::IsKindOf(id); }

  bool OnAdded() override;
  bool OnMessage(TMessage& message) override;

  // Makes a dialog, names it and pushes it as the new top layer; null
  // without a window manager.
  static TDialog* Open(const std::string& layout, const std::string& body, const std::string& title,
                       const std::string& name);
  // How addresses are opened (the platform's shell open unless replaced).
  static void SetAddressOpener(std::function<bool(const std::string&)> opener);

 private:
  std::string layout_, body_, title_;
};

// Installs the script error box for as long as the result lives.
std::unique_ptr<ScriptErrorBoxRegistration> InstallScriptErrorBox();

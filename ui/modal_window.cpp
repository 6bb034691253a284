/*
 * Implements one modal layer. The destructor posts kModalClosed named by the layer's hex serial.
 * Hot keys are stored in normalized form and looked up in OnKeyDown. Enter and Escape in OnChar
 * press the default or cancel button that FindDefault finds. kCloseWindow messages ask the window
 * manager to close the named layer. The focused child and the covering descendants are kept as raw
 * pointers, so Forget has to be called for a window before it is destroyed.
 */
#include "ui/modal_window.h"

#include <cctype>
#include <cstdio>

#include "app/log.h"
#include "ui/message.h"
#include "ui/pressable.h"
#include "ui/window_manager.h"
#include "ui/window_spider.h"

// Modifiers are found anywhere in the text and always written in the order shift, ctrl, alt. So
// "Alt-Ctrl-x" and "ctrl-alt-X" both give "ctrl-alt-X", and "@a" gives "@A".
std::string NormalizeHotKey(const std::string& keyText) {
  if (keyText.empty()) return std::string();
  std::string lower = keyText;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  std::string out;
  // A lone "@" has size 1 and so is the key '@' itself, normalized to "@".
  if (lower.size() > 1 && lower[0] == '@') {
    out = "@";
  } else {
    if (lower.find("shift-") != std::string::npos) out += "shift-";
    if (lower.find("ctrl-") != std::string::npos || lower.find("control-") != std::string::npos) out += "ctrl-";
    if (lower.find("alt-") != std::string::npos) out += "alt-";
  }
  out += static_cast<char>(toupper(static_cast<unsigned char>(lower.back())));
  return out;
}

TModalWindow::TModalWindow() { SetLowFlags(kWindowModal | kWindowTakesFocus); }

TModalWindow::~TModalWindow() {
  // The name is the same Identifier that close buttons put into kCloseWindow messages.
  if (TWindowManager* m = TWindowManager::Get()) m->PostMessage(std::make_unique<TMessage>(kModalClosed, Identifier()));
  // Tasks go before the windows they animate.
  tasks_.Clear();
}

std::unique_ptr<TWindow> TModalWindow::Create() { return std::make_unique<TModalWindow>(); }

std::string TModalWindow::Identifier() const {
  char text[32];
  // "%8x" pads with spaces to eight characters: serial 255 gives "      ff".
  snprintf(text, sizeof text, "%8x", static_cast<unsigned>(Serial()));
  return text;
}

bool TModalWindow::OnAdded() {
  clock_.Resume();
  return true;
}

void TModalWindow::PostInit(const TWindowStyle& style) {
  // The layer takes its size from its children before the base PostInit runs.
  FitToChildren();
  TWindow::PostInit(style);
}

void TModalWindow::RegisterHotKey(const std::string& keyText, const std::string& buttonName) {
  std::string key = NormalizeHotKey(keyText);
  if (key.empty()) return;
  if (buttonName.empty()) hotKeys_.erase(key);
  else hotKeys_[key] = buttonName;
}

bool TModalWindow::OnKeyDown(int key, int modifiers) {
  // Modifier bits: 1 shift, 2 ctrl, 4 alt. Shift with 's' looks up "shift-S" first, then "@S",
  // which matches whatever modifiers are held.
  std::string keyChar(1, static_cast<char>(key));
  std::string text;
  if (modifiers & 1) text += "shift-";
  if (modifiers & 2) text += "ctrl-";
  if (modifiers & 4) text += "alt-";
  auto it = hotKeys_.find(NormalizeHotKey(text + keyChar));
  if (it == hotKeys_.end()) it = hotKeys_.find(NormalizeHotKey("@" + keyChar));
  if (it == hotKeys_.end()) return false;
  std::string buttonName = it->second;
  TWindow* found = FindChild(buttonName, -1);
  if (auto* button = dynamic_cast<TPressable*>(found)) button->Press();
  else Log("ERROR: Hot key button not found. Button:'%s'", buttonName.c_str());
  // The character event of this same key press is swallowed, so it is not handled again as a typed
  // character.
  SetSwallowNextChar(true);
  return true;
}

bool TModalWindow::OnChar(unsigned char c) {
  // Only Enter (13) and Escape (27) are consumed; any other character goes on.
  if (c != 13 && c != 27) return false;
  FindDefault finder;
  Visit(finder);
  TWindow* button = c == 13 ? finder.defaultButton : finder.cancelButton;
  bool offScreen = false;
  // DoPress returns true when the action took the button off the screen. If that did not happen,
  // or no button was found, kDefaultAction is routed from the focus window, or from this layer
  // when nothing has focus.
  if (auto* pressable = dynamic_cast<TPressable*>(button)) offScreen = pressable->DoPress();
  if (!offScreen) {
    if (TWindowManager* m = TWindowManager::Get()) {
      TWindow* from = m->GetFocus() ? m->GetFocus() : this;
      m->RouteMessage(from, std::make_unique<TMessage>(kDefaultAction, ""));
    }
  }
  return true;
}

bool TModalWindow::OnMessage(TMessage& message) {
  if (message.kind != kCloseWindow) return false;
  // A close message with an empty name is still consumed but closes nothing.
  if (!message.name.empty())
    if (TWindowManager* m = TWindowManager::Get()) m->CloseModal(message.name);
  return true;
}

void TModalWindow::OnGainFocus(TWindow* previous) {
  // The child that had the focus when the layer lost it gets it back.
  if (!lastFocus_) return;
  TWindow* child = lastFocus_;
  if (TWindowManager* m = TWindowManager::Get()) m->RecordFocus(child);
  child->OnGainFocus(previous);
}

void TModalWindow::SetCovering(TWindow* w, bool covers) {
  if (covers) covering_.insert(w);
  else covering_.erase(w);
  // The layer is opaque while at least one descendant covers the screen.
  bool opaque = !covering_.empty();
  if (opaque) flags_ |= kWindowOpaque;
  else flags_ &= ~kWindowOpaque;
}

void TModalWindow::Forget(TWindow* w) {
  // Both the remembered focus and the covering set drop any entry inside w's subtree, as
  // IsAncestorOf reports it.
  if (lastFocus_ && w->IsAncestorOf(lastFocus_)) lastFocus_ = nullptr;
  bool changed = false;
  for (auto it = covering_.begin(); it != covering_.end();) {
    if (w->IsAncestorOf(*it)) {
      it = covering_.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  // The opaque flag is cleared only when this call removed entries and none are left.
  if (changed && covering_.empty()) flags_ &= ~kWindowOpaque;
}

/*
 * Implements the name field. It preloads four typing sounds and plays one at random for each
 * inserted character. It can clear its starting text on first use, and it shows or hides a named
 * window of its layer as the field fills and empties. AllowEdit ties this together: it clears the
 * initial text, then lets the base edit refuse, then triggers the sound and the window's
 * visibility.
 */
#include "game/menus/custom_text_edit.h"

#include <cstdio>

#include "app/platform.h"
#include "app/platform_data.h"
#include "sound/sound.h"
#include "sound/sound_instance.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

constexpr char kSoundPattern[] = "audio/sfx/sfx_typing_%02d.ogg?group=1000";

std::string SoundName(int number) {
  char name[64];
  // The numbers 1 to 4 fill the two digits, as in "sfx_typing_03.ogg".
  snprintf(name, sizeof name, kSoundPattern, number);
  return name;
}

}  // namespace

TCustomTextEdit::TCustomTextEdit() {
  for (int i = 1; i <= kTypingSounds; ++i) sounds_.AddAsset(SoundName(i));
  sounds_.SetAutoLoad(true);
}

TCustomTextEdit::~TCustomTextEdit() = default;

std::unique_ptr<TWindow> TCustomTextEdit::Create() { return std::make_unique<TCustomTextEdit>(); }

void TCustomTextEdit::Init(const TWindowStyle& style) {
  TTextEdit::Init(style);
  clearInitial_ = style.GetBool("clearinitial", clearInitial_);
  enableWindow_ = style.GetString("enablewindow", enableWindow_);
}

int TCustomTextEdit::TypingNumber(double draw) {
  // For example, 0.6 gives int(2.4)+1 = 3. A draw of 1 or more would give 5 and is held at 4;
  // anything below 0 is held at 1.
  int number = static_cast<int>(draw * kTypingSounds) + 1;
  return number < 1 ? 1 : number > kTypingSounds ? kTypingSounds : number;
}

std::string TCustomTextEdit::TypingSound(double draw) { return SoundName(TypingNumber(draw)); }

void TCustomTextEdit::ClearInitial() {
  if (!clearInitial_ || cleared_) return;
  cleared_ = true;
  SetText("");
}

bool TCustomTextEdit::OnMouseUp(TWindowPoint p) {
  if (clearInitial_ && !cleared_) {
    ClearInitial();
    // The clearing click is consumed and not passed on to the text edit.
    return true;
  }
  return TTextEdit::OnMouseUp(p);
}

void TCustomTextEdit::ShowEnableWindow(bool on) {
  if (enableWindow_.empty()) return;
  TWindow* layer = GetModal();
  TWindow* target = layer ? layer->FindChild(enableWindow_, -1) : nullptr;
  if (!target) return;
  if (on)
    target->AddFlags(kWindowVisible);
  else
    target->ClearFlags(kWindowVisible);
  if (TWindowManager* windows = TWindowManager::Get()) windows->Invalidate();
}

bool TCustomTextEdit::AllowEdit(int kind, int byte) {
  // Runs before the base check, so even a refused edit clears the initial text.
  ClearInitial();
  if (!TTextEdit::AllowEdit(kind, byte)) return false;
  if (kind == kInsert) {
    TPlatform* platform = TPlatform::Get();
    // Without platform data the draw is 0, which always picks sound 1.
    double draw = platform && platform->Data() ? platform->Data()->random.NextDouble() : 0.0;
    lastSound_ = TypingNumber(draw);
    if (auto sound = sounds_.GetSound<TSound>(SoundName(lastSound_))) sound->Play(false);
    ShowEnableWindow(true);
  } else if (kind == kDeleteOrMove && byte == 8) {
    // Asked before the character goes: one byte left means empty after.
    ShowEnableWindow(GetText().size() != 1);
  }
  return true;
}

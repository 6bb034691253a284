/*
 * Implements the options window. It fills the fullscreen and mute boxes and five sliders from the
 * current user's preferences, applies level-slider moves to the sound groups at once, and writes
 * the levels back on SaveVolumes. A changed flag links these steps: slider moves set it, saving
 * clears it, and closing the layer or destroying the window while it is set reapplies the stored
 * volumes. Open windows are kept in a list so that the script function reaches the newest one.
 */
#include "game/menus/options.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/platform.h"
#include "app/platform_data.h"
#include "game/front/settings.h"
#include "game/front/sfx_manager.h"
#include "res/prefs/prefs.h"
#include "script/binding.h"
#include "sound/sound.h"
#include "sound/sound_manager.h"
#include "ui/modal_window.h"
#include "ui/message.h"
#include "ui/widget_interfaces.h"
#include "ui/widgets/slider.h"
#include "ui/window_script.h"

namespace {

// Each constructor pushes onto this list and each destructor erases from it; Current answers the
// last entry.
std::vector<TOptions*>& OpenWindows() {
  static std::vector<TOptions*> windows;
  return windows;
}

// The sample played when a level slider is let go, and its group.
struct Sample {
  const char* slider;
  const char* sound;
  int group;
};
const Sample kSamples[] = {
    {"sfxlevelslider", "audio/sfx/button_rollover", kSfxGroupEffects},
    {"musiclevelslider", "audio/sfx/button_rollover_music", kSfxGroupMusic},
    {"voxlevelslider", "audio/sfx/button_rollover_vox", kSfxGroupVoice},
};

void SetGroups(std::initializer_list<int> groups, float volume) {
  TSoundManager* manager = TSoundManager::Get();
  if (!manager) return;
  // With no sound manager nothing changes.
  for (int group : groups) manager->SetGroupVolume(group, volume);
}

void SaveVolumesOfCurrent() {
  if (TOptions* options = TOptions::Current()) options->SaveVolumes();
}

}  // namespace

// The preferences hold each value in thousandths, from 0 to 1000, while the sliders run from 0 to
// 1.
const TOptions::SliderKey TOptions::kSliders[5] = {
    {"sfxlevelslider", "soundlevel", TSettings::kDefaultLevel},
    {"musiclevelslider", "musiclevel", TSettings::kDefaultLevel},
    {"voxlevelslider", "voxlevel", TSettings::kDefaultLevel},
    {"walkspeedslider", "walkspeed", 0},
    {"talkspeedslider", "talkspeed", 0},
};

TOptions::TOptions() { OpenWindows().push_back(this); }

TOptions::~TOptions() {
  auto& open = OpenWindows();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  // Also when the window goes without its layer closing.
  OnModalPopped();
}

void TOptions::OnModalPopped() {
  // Closing without saving: back to the stored levels.
  if (!changed_) return;
  changed_ = false;
  if (TSettings* settings = TSettings::Get()) settings->ApplyVolumes();
}

std::unique_ptr<TWindow> TOptions::Create() { return std::make_unique<TOptions>(); }

TOptions* TOptions::Current() { return OpenWindows().empty() ? nullptr : OpenWindows().back(); }

void TOptions::PostInit(const TWindowStyle& style) {
  TWindow::PostInit(style);
  ShowSettings();
}

TSlider* TOptions::FindSlider(const char* name) {
  TWindow* layer = GetModal();
  // Searched first below this window, then anywhere in its layer.
  TWindow* found = FindChild(name, -1);
  if (!found && layer) found = layer->FindChild(name, -1);
  return dynamic_cast<TSlider*>(found);
}

void TOptions::ShowSettings() {
  TSettings* settings = TSettings::Get();
  // Outside a layer, only the window's own children are searched.
  TWindow* layer = GetModal() ? static_cast<TWindow*>(GetModal()) : this;
  if (auto* box = dynamic_cast<TToggleable*>(layer->FindChild("fullscreen", -1))) {
    TPlatform* platform = TPlatform::Get();
    box->SetOn(platform && platform->Data() && platform->Data()->fullScreen);
  }
  if (auto* box = dynamic_cast<TToggleable*>(layer->FindChild("mutebox", -1)))
    box->SetOn(settings && settings->SoundOff(settings->CurrentUser()) == 1);
  for (const SliderKey& s : kSliders) {
    TSlider* slider = FindSlider(s.slider);
    if (!slider) continue;
    int value = s.defaultValue;
    // The stored value is clamped. Without settings the slider shows the default, which is 0 for
    // the two speed sliders.
    if (settings) value = std::clamp(settings->Prefs().ReadInt(s.key, s.defaultValue, settings->CurrentUser()), 0, 1000);
    slider->SetValue(value / 1000.0f, true);
  }
}

bool TOptions::OnMessage(TMessage& message) {
  if (message.kind == kSliderValChanged) {
    TSlider* slider = FindSlider(message.name.c_str());
    if (!slider) return false;
    float v = slider->GetValue();
    if (message.name == "sfxlevelslider") {
      SetGroups({kSfxGroupEffects, 0}, v);
    } else if (message.name == "musiclevelslider") {
      SetGroups({kSfxGroupMusic}, v);
    } else if (message.name == "voxlevelslider") {
      SetGroups({kSfxGroupVoice, kSfxGroupBackgroundVoice}, v);
    }
    // Set for every slider, the speed ones included, even though those change no volume here.
    changed_ = true;
    return true;
  }
  if (message.kind == kSliderMouseUp) {
    for (const Sample& s : kSamples) {
      if (message.name != s.slider) continue;
      // Plays the kSamples entry in its group so the player hears the new level.
      if (auto sound = TSound::Get(s.sound, true, s.group)) sound->Play(false);
      return true;
    }
    return false;
  }
  return false;
}

void TOptions::SaveVolumes() {
  TSettings* settings = TSettings::Get();
  if (!settings) return;
  int user = settings->CurrentUser();
  for (const SliderKey& s : kSliders) {
    TSlider* slider = FindSlider(s.slider);
    if (!slider) continue;
    // Truncated, with a thousandth of slack so that a value shown from the
    // store (700 as 0.7f, which is a hair below) is stored unchanged.
    int value = static_cast<int>(static_cast<double>(slider->GetValue()) * 1000.0 + 1e-3);
    settings->Prefs().WriteInt(s.key, std::clamp(value, 0, 1000), user, true);
  }
  settings->WriteFlashVolumes();
  // Cleared so that a later close keeps the saved levels instead of reapplying the stored ones.
  changed_ = false;
}

void RegisterOptionsFunctions(TWindowScript& script) {
  RegisterFunction(script.GetState(), "SaveVolumes", &SaveVolumesOfCurrent);
}

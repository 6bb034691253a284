#pragma once
// TOptions: the options dialog's window (layout type "TOptions"). Its
// layer holds the check boxes "fullscreen" and "mutebox" and up to five
// sliders, each tied to a key of the current profile:
//
//   "sfxlevelslider"   "soundlevel"  effects (groups 1000 and 0)
//   "musiclevelslider" "musiclevel"  music (group 1001)
//   "voxlevelslider"   "voxlevel"    voice (groups 1002 and 1003)
//   "walkspeedslider"  "walkspeed"
//   "talkspeedslider"  "talkspeed"
//
// Once its children exist it shows the display mode, the mute switch and
// each slider at setting / 1000. A moving level slider changes its groups
// at once; letting one go plays a sample in its group. The script function
// "SaveVolumes"() stores every slider (value × 1000) for the current
// profile and rewrites the flash volume file; closing the dialog with
// changes that were not saved re-applies the stored levels, as a cancel
// should.
#include <memory>

#include "ui/window.h"

class TSlider;
class TWindowScript;

class TOptions : public TWindow {
 public:
  struct SliderKey {
    const char* slider;
    const char* key;
    int defaultValue;
  };
  static const SliderKey kSliders[5];

  TOptions();
  ~TOptions() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TOptions"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TOptions::Create || TWindow::IsKindOf(id); }

  void PostInit(const TWindowStyle& style) override;
  bool OnMessage(TMessage& message) override;
  // Closing with unsaved changes re-applies the stored levels.
  void OnModalPopped() override;

  // The check boxes and sliders from the current settings.
  void ShowSettings();
  // Stores the sliders for the current profile and writes the flash
  // volume file.
  void SaveVolumes();
  // The newest options window, or null.
  static TOptions* Current();

 private:
  TSlider* FindSlider(const char* name);
  bool changed_ = false;
};

// "SaveVolumes" on the main script state (acts on the open options window).
void RegisterOptionsFunctions(TWindowScript& script);

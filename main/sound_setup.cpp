/*
 * Wires the engine's sound into start-up and shut-down: it registers the decoders, builds and
 * initialises a sound manager, and installs lambdas in the platform hooks and the game state that
 * call into it. Those lambdas capture a raw pointer to the manager while the caller owns it.
 * DetachEngineSoundManager must therefore run before the returned manager is destroyed, and it
 * clears each hook set here.
 */
#include "main/sound_setup.h"

#include "app/game_state.h"
#include "app/log.h"
#include "app/platform.h"
#include "app/platform_data.h"
#include "platform/audio_output.h"
#include "sound/ogg_data_source.h"
#include "sound/sound.h"
#include "sound/sound_manager.h"

void RegisterEngineSoundDecoders() {
  RegisterOggDecoder();
  RegisterSoundAssetLoader();
}

std::unique_ptr<TSoundManager> CreateEngineSoundManager(TPlatform& platform, bool headless,
                                                        const std::string& recordPath) {
  auto manager = std::make_unique<TSoundManager>();
  // Headless runs pass a null output, which can also record to `recordPath`; otherwise Init is
  // called with no output.
  if (headless) manager->Init(platform::CreateNullAudioOutput(recordPath));
  else manager->Init();
  platform.SetSoundManager(manager.get());

  TSoundManager* raw = manager.get();
  TPlatformHooks& hooks = platform.Data()->hooks;
  hooks.releaseFinishedSounds = [raw] { raw->ReleaseFinished(); };
  // Leaving the foreground silences the game; coming back restores it
  // without undoing pauses the game set itself.
  hooks.activeChanged = [raw](bool active) { raw->SetSoundEnabled(active); };
  TGameState& state = TGameState::Get();
  state.getMasterVolume = [raw] { return raw->GetMasterVolume(); };
  state.setMasterVolume = [raw](float v) { raw->SetMasterVolume(v); };
  return manager;
}

void DetachEngineSoundManager(TPlatform& platform) {
  TPlatformHooks& hooks = platform.Data()->hooks;
  hooks.releaseFinishedSounds = nullptr;
  hooks.activeChanged = nullptr;
  // The game state may already be gone at shut-down, so its volume hooks are cleared only while it
  // still exists.
  if (TGameState::Exists()) {
    TGameState::Get().getMasterVolume = nullptr;
    TGameState::Get().setMasterVolume = nullptr;
  }
  platform.SetSoundManager(nullptr);
}

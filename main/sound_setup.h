#pragma once
// Sound at start-up and shut-down: the decoders, the sound manager on the SDL
// output (or the null output when headless), and the hooks through which the
// event pump and the game state reach it.
#include <memory>

class TPlatform;
class TSoundManager;

// Step 24: the Ogg decoder and the sound asset loader (the Speex decoder is
// registered by GamePreInit).
void RegisterEngineSoundDecoders();

// Step 26: the manager, initialised and installed in the platform.
std::unique_ptr<TSoundManager> CreateEngineSoundManager(TPlatform& platform, bool headless);

// Unhooks the manager from the platform and the game state before it goes.
void DetachEngineSoundManager(TPlatform& platform);

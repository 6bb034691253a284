#pragma once
// Sound at start-up and shut-down: the decoders, the sound manager on the SDL
// output (or the null output when headless), and the hooks through which the
// event pump and the game state reach it.
#include <memory>
#include <string>

class TPlatform;
class TSoundManager;

// Step 24: the Ogg decoder and the sound asset loader (the Speex decoder is
// registered by GamePreInit).
void RegisterEngineSoundDecoders();

// Step 26: the manager, initialised and installed in the platform. Headless
// runs mix into the null output, which writes what it mixed to the WAV file
// `recordPath` when one is given.
std::unique_ptr<TSoundManager> CreateEngineSoundManager(TPlatform& platform, bool headless,
                                                        const std::string& recordPath = std::string());

// Unhooks the manager from the platform and the game state before it goes.
void DetachEngineSoundManager(TPlatform& platform);

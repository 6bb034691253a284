#pragma once
// The engine's start-up and shut-down around the game's main function.
#include <string>

class TPlatform;

using GameMainFn = int (*)(TPlatform* platform, const std::string& commandLine);

// Builds the platform, runs `gameMain` and tears everything down. Returns
// the process exit code.
int PlatformMain(const std::string& commandLine, GameMainFn gameMain);

// The game's side of start-up: its default settings.
void GamePreInit();
// The game's main function: runs the event loop until the game quits.
int GameMain(TPlatform* platform, const std::string& commandLine);

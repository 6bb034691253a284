#pragma once
// The scene a menu started: the start modes and the scene chooser load the
// first scene of a game before the game screen exists; the next game screen
// made takes that scene over instead of starting with an empty one.
#include <memory>
#include <string>

class tScene;

// Loads scene `name` into the started scene (made on first use, kept until
// a game screen takes it). Returns the loader's result.
bool LoadStartedScene(const std::string& name);
// The started scene, or null when no menu started one (or a game screen
// took it already).
std::unique_ptr<tScene> TakeStartedScene();
// Whether a started scene waits for a game screen.
bool HasStartedScene();

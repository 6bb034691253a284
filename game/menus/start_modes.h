#pragma once
// The start modes: how a menu choice becomes a running game. The script
// function "SetStartMode"(mode) → bool and the table "STARTMODE" (NONE 0,
// NEW 1, LOAD 2, RESUME 3, ACTIVITY 4):
//   NEW       a new game: the game state reset, the first scene of the list
//             entered ("JumpToScene"(0)); the game is saved only when that
//             scene loaded
//   LOAD,
//   RESUME    the profile's saved game loaded and its scene loaded; a save
//             without a scene (game over) fails
//   ACTIVITY  the saved game loaded only (the script starts an activity)
//   other     "Bad STARTMODE %d" logged, false
// Scenes load into the started scene the next game screen shows.
class TWindowScript;

enum StartMode { kStartNone = 0, kStartNew = 1, kStartLoad = 2, kStartResume = 3, kStartActivity = 4 };

bool SetStartMode(int mode);
void RegisterStartModeFunctions(TWindowScript& script);

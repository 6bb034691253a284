#pragma once
// The game screen's global script functions on the main script state,
// registered once the main script has been run: "EnterPause",
// "zvSetStatus", "IsPaused", "IsGameRunning", "ExitPause",
// "IsVoiceEnabled", "GlobalFlash".
//   EnterPause(showCursor)  pauses (nested); true shows the ordinary pointer
//   ExitPause()             ends one level of pause
//   IsPaused()              true while paused
//   IsGameRunning()         true while a game screen exists
//   IsVoiceEnabled()        the profile's "voiceoveractive" is "1" (default)
//   GlobalFlash(movie)      the movie to play over the game next
//   zvSetStatus(text)       logs and sets the game state's "status"
//
// The game loop's part: OnGameLoopEvent opens the pause when the program
// loses the focus while the game screen is the top layer.
struct lua_State;

void RegisterGameScreenFunctions(lua_State* L);

// The game is active (has the focus) or not, after an activation event;
// while inactive every event asks again. Opens the pause when the game
// screen is the top layer and the game is not paused yet.
void PauseOnFocusLoss(bool active);

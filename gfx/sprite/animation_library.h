#pragma once
// The built-in animation library every animated sprite's script host runs
// (chunk name "ganimationscript"): "frames", "delay", "pause", "showFrame",
// "fadein", "fadeout", "setAlpha", "loop", "run", "die", "halt", "stop",
// "isPlaying", "endReferences", "random" and the globals "alpha",
// "alphadelta", "alphacount". Frame numbers are 1-based, times milliseconds.
// It calls the sprite's own globals ("SetCurrentFrame", "WaitLuaNextFrame"
// ...), which the host registers next to it.
struct lua_State;

extern const char kAnimationLibrarySource[];

// Loads and runs the library in `L`; false (logged as a script error) when
// it fails.
bool RunAnimationLibrary(lua_State* L);

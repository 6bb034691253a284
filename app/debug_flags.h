#pragma once
// The five debug display flags, named by the keys that toggle them: s, t, u,
// v and w. The game screen toggles them in cheat mode; the adventure engine
// reads them to draw its debugging marks.

// The flag's value; 0 for any other key.
int DebugFlag(char key);
// s, t, u and w flip between 0 and 1; v becomes 1 from 0 and 0 from any
// other value. Other keys are ignored.
void ToggleDebugFlag(char key);
void SetDebugFlag(char key, int value);

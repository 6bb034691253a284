// A plug-in that exports both functions but makes no handler.
#include "app/game_state.h"

extern "C" TGameStateHandler* CreateHandler() { return nullptr; }
extern "C" void DestroyHandler(TGameStateHandler* h) { delete h; }

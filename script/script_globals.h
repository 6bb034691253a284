#pragma once
// The globals every script state gets: the base, coroutine, string and table
// libraries, "_ALERT", "DebugOut", "toparams" and "DumpTable".
#include <string>

struct lua_State;

void InstallStandardGlobals(lua_State* L);

// The listing "DumpTable" builds for the table at `index`.
std::string DumpTableListing(lua_State* L, int index, int indent);

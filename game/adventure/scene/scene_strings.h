#pragma once
// A scene's strings: the shared scene table (the global table merged with
// "quest/strings_shared.xml", made once per run) copied and merged with the
// scene's "strings_" + name + ".xml", and the scene's string functions for
// scripts ("grabstring", "grabformattedstring", "grabspeechline").
#include <memory>
#include <string>

class TStringTable;
struct lua_State;

// The scene table for scene `name` in `folder`. The global table is the
// platform's; without a platform (tools, tests) an empty one stands in.
std::unique_ptr<TStringTable> MakeSceneStrings(const std::string& folder, const std::string& name);

// Script functions on a string table; the label is argument 2 (after the
// scene). Each returns the number of results pushed.
int GrabString(lua_State* L, const TStringTable& table);
int GrabFormattedString(lua_State* L, const TStringTable& table);
int GrabSpeechLine(lua_State* L, const TStringTable& table);

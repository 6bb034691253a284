/*
 * Builds a scene's string table on top of the platform's global table, and serves the script calls
 * that look up plain, parameterised and speech strings in such a table. Each script call reads its
 * label from Lua argument 2 and pushes its results onto the Lua stack.
 */
#include "game/adventure/scene/scene_strings.h"

#include <vector>

#include "app/platform.h"
#include "game/adventure/debug_trace.h"
#include "res/strings/string_loading.h"
#include "res/strings/string_table.h"
#include "res/strings/string_text.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

std::unique_ptr<TStringTable> MakeSceneStrings(const std::string& folder, const std::string& name) {
  // Static, so the reference passed to LoadSceneStringTable always refers to a live table.
  static const TStringTable kNoStrings;
  TPlatform* platform = TPlatform::Get();
  const TStringTable* global = platform ? platform->GetStringTable() : nullptr;
  return LoadSceneStringTable(global ? *global : kNoStrings, folder, name);
}

int GrabString(lua_State* L, const TStringTable& table) {
  // luaL_argerror raises a Lua error and does not return normally, so this return only satisfies
  // the compiler.
  if (lua_type(L, 2) != LUA_TSTRING) {
    DebugTrace("BAD CALL OF grabstring\n");
    luaL_argerror(L, 2, "grabstring wants a string label");
    return 0;
  }
  std::string text = ConvertLineBreaks(table.LookupWithParams(lua_tostring(L, 2)));
  // A failed lookup gives "#####"; that and an empty text are nothing.
  if (text.empty() || text[0] == '#') return 0;
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int GrabFormattedString(lua_State* L, const TStringTable& table) {
  // lua_isstring also accepts numbers, which lua_tostring turns into text. Any other value gives
  // the empty label.
  std::string label = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
  // The parameters: the texts 1..n of the table.
  std::vector<std::string> params;
  // Reads up to the first element that is not a string or number. For example, {"a", 3, nil, "b"}
  // gives the parameters "a" and "3".
  if (lua_istable(L, 3))
    for (int i = 1;; ++i) {
      lua_rawgeti(L, 3, i);
      bool text = lua_isstring(L, -1) != 0;
      if (text) params.push_back(lua_tostring(L, -1));
      lua_pop(L, 1);
      if (!text) break;
    }
  // Five parameters at most. With six or more the script gets no result.
  if (params.size() >= 6) {
    DebugTrace("Too many params (%d) to grabformattedstring\n", int(params.size()));
    return 0;
  }
  // With no parameters this does the same lookup as GrabString, but a "#####" or empty result is
  // still pushed.
  std::string text = ConvertLineBreaks(params.empty() ? table.LookupWithParams(label)
                                                      : table.Lookup(label, int(params.size()), params.data()));
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int GrabSpeechLine(lua_State* L, const TStringTable& table) {
  if (lua_type(L, 2) != LUA_TSTRING) {
    DebugTrace("BAD CALL OF GRABSPEECHLINE\n");
    luaL_argerror(L, 2, "grabspeechline wants a string label");
    return 0;
  }
  std::string speaker, line;
  // The lookup text is split whether or not the lookup failed.
  SplitSpeechLine(ConvertLineBreaks(table.LookupWithParams(lua_tostring(L, 2))), speaker, line);
  lua_pushlstring(L, speaker.data(), speaker.size());
  lua_pushlstring(L, line.data(), line.size());
  // Two results, in order: speaker, then line.
  return 2;
}

/*
 * Implements the diary game object as a vector of entries keyed by id, with its methods registered
 * for scripts through its class record. Adding replaces an entry in place or appends one, removing
 * filters by id, and the Lua getter copies the entries into a nested table. Only appending sets
 * the changed flag, and MarkDiaryRead clears it.
 */
#include "game/windows/diary.h"

#include <algorithm>

#include "game/adventure/dispatch.h"
#include "script/lang/lua.h"

namespace {

void RegisterDiaryMethods(lua_State* L) {
  RegisterObjectMethod(L, "AddDiaryEntry", &tDiary::AddDiaryEntry);
  RegisterObjectMethod(L, "RemoveDiaryEntry", &tDiary::RemoveDiaryEntry);
  RegisterObjectMethod(L, "GetDiaryEntries", &tDiary::LuaGetDiaryEntries);
  RegisterObjectMethod(L, "IsDiaryChanged", &tDiary::IsDiaryChanged);
  RegisterObjectMethod(L, "MarkDiaryRead", &tDiary::MarkDiaryRead);
}

// Sets t[index] = text on the table at the top of the stack and leaves that table on top.
void SetIndex(lua_State* L, int index, const std::string& text) {
  lua_pushnumber(L, index);
  lua_pushlstring(L, text.data(), text.size());
  lua_settable(L, -3);
}

}  // namespace

// Ties the class name to its factory and method registrar, with baseObj's record as the next
// record.
const ClassRecord tDiary::kClassRecord = {"tDiary", &tDiary::Create, &RegisterDiaryMethods, &baseObj::kClassRecord};

tDiary::tDiary() { SetClassRecord(&kClassRecord); }

void tDiary::AddDiaryEntry(std::string id, std::string second, std::string third) {
  // Replacing an existing id keeps the entry's position and leaves changed_ as it was.
  for (Entry& e : entries_) {
    if (e.id != id) continue;
    e.second = std::move(second);
    e.third = std::move(third);
    return;
  }
  entries_.push_back({std::move(id), std::move(second), std::move(third)});
  changed_ = true;
}

void tDiary::RemoveDiaryEntry(std::string id) {
  // Erase-remove keeps the remaining entries in order; removing never sets changed_.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; }),
                 entries_.end());
}

int tDiary::LuaGetDiaryEntries(lua_State* L) {
  lua_newtable(L);
  int n = 0;
  for (const Entry& e : entries_) {
    // Indices start at 1, as Lua arrays do: two entries give {[1]={id,second,third},
    // [2]={id,second,third}}.
    lua_pushnumber(L, ++n);
    lua_newtable(L);
    SetIndex(L, 1, e.id);
    SetIndex(L, 2, e.second);
    SetIndex(L, 3, e.third);
    lua_settable(L, -3);
  }
  // One result, the outer table left on the stack.
  return 1;
}

void RegisterDiaryClass() { AddClassRecord(&tDiary::kClassRecord, nullptr); }

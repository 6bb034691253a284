#pragma once
// tDiary: the heroine's diary, a game object that scripts make with
// Factory("tDiary"). It keeps an ordered list of entries of three strings
// (an id and two texts, as the script passes them).
//
// Script methods:
//   AddDiaryEntry(id, second, third): replaces the entry with that id, or
//     appends a new one and marks the diary changed.
//   RemoveDiaryEntry(id): removes every entry with that id.
//   GetDiaryEntries() -> { {id, second, third}, ... } in order.
//   IsDiaryChanged() -> whether an entry was appended since the last
//     MarkDiaryRead().
//   MarkDiaryRead(): clears the changed mark (the diary dialog calls it).
#include <string>
#include <vector>

#include "game/adventure/base_obj.h"

class tDiary : public baseObj {
 public:
  static const ClassRecord kClassRecord;
  static baseObj* Create() { return new tDiary(); }

  struct Entry {
    std::string id, second, third;
  };

  tDiary();

  void AddDiaryEntry(std::string id, std::string second, std::string third);
  void RemoveDiaryEntry(std::string id);
  const std::vector<Entry>& Entries() const { return entries_; }
  bool IsDiaryChanged() { return changed_; }
  void MarkDiaryRead() { changed_ = false; }
  int LuaGetDiaryEntries(lua_State* L);

 private:
  std::vector<Entry> entries_;
  bool changed_ = false;
};

// Lists tDiary with the script-visible classes (before the bindings are
// made).
void RegisterDiaryClass();

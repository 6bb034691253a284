#pragma once
// TWindowStyle: typed lookup in a window's description table. A key missing
// there is looked up in the table held by the global "gCurrentDefaultStyle",
// then up that table's "parent" chain. The description table's own "parent"
// is not followed.
#include <array>
#include <memory>
#include <string>

struct lua_State;
class TLuaTable;
class TLuaFunction;

class TWindowStyle {
 public:
  // A style with no description table: only the default style answers.
  explicit TWindowStyle(lua_State* L = nullptr);
  // Reads `table` (not owned; it must outlive the style).
  explicit TWindowStyle(const TLuaTable* table);

  bool Has(const char* key) const;
  double GetNumber(const char* key, double def) const;
  std::string GetString(const char* key, const std::string& def) const;
  // Booleans as themselves, numbers as nonzero, other values as present.
  bool GetBool(const char* key, bool def) const;
  // Entries 1..4 of a table value, each defaulting to `def`'s component.
  std::array<float, 4> GetQuad(const char* key, const std::array<float, 4>& def) const;
  std::unique_ptr<TLuaTable> GetTable(const char* key) const;
  std::unique_ptr<TLuaFunction> GetFunction(const char* key) const;

  const TLuaTable* Table() const { return table_; }
  lua_State* State() const { return L_; }

 private:
  // Pushes the value found for `key` (nil when none); returns its type.
  int Push(const char* key) const;

  lua_State* L_ = nullptr;
  const TLuaTable* table_ = nullptr;
};

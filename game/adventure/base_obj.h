#pragma once
// The object model that shows game objects to scripts.
//
// Each script-visible class has one static ClassRecord (name, creator,
// method registrar, parent). In every script state the global table
// `vtable` maps a class name to the class's metatable, whose `__index` is
// the class's method table; a method table's own metatable is the parent's
// metatable, so methods are inherited.
//
// A game object is a baseObj. Scripts see it as a table with the class's
// metatable and the field `this` holding the native object's address as a
// light userdata. Native code never trusts that address blindly: every
// baseObj is recorded in a process-wide set of live objects while it exists,
// and a `this` is used only when it names a live object of the expected
// class (LiveObject).
//
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "game/adventure/zv_lua.h"

struct lua_State;
class baseObj;

struct ClassRecord {
  const char* name;
  // A new default-constructed object of the class; null for classes that
  // scripts cannot create.
  baseObj* (*creator)();
  // Adds the class's methods to the method table on top of the stack.
  void (*registerMethods)(lua_State* L);
  // Null only for baseObj.
  const ClassRecord* parent;
};

// The records of every script-visible class, in registration order.
const std::vector<const ClassRecord*>& ClassRecords();
// The record named `name` exactly, or null.
const ClassRecord* FindClassRecord(const std::string& name);
// True when `cls` is `base` or derives from it.
bool ClassIsA(const ClassRecord* cls, const ClassRecord* base);

class baseObj {
 public:
  static const ClassRecord kClassRecord;
  static baseObj* Create() { return new baseObj(); }

  baseObj();
  virtual ~baseObj();
  baseObj(const baseObj&) = delete;
  baseObj& operator=(const baseObj&) = delete;

  const ClassRecord* GetClassRecord() const { return class_; }
  zvLuaObj* GetLuaObj() const { return lua_.get(); }

  // Makes the object's script table (class metatable, `this`) in `L` and
  // keeps it through a zvLuaTable handle. An object has one table at most.
  void CreateLuaObject(lua_State* L);
  // Clears the table's `this` and drops the handle: later method calls
  // through surviving script references report "no this".
  void ReleaseLuaObject();
  // Pushes the object's table (nil when it has none).
  void PushLuaObject(lua_State* L) const;

 protected:
  // Derived constructors name their class.
  void SetClassRecord(const ClassRecord* record) { class_ = record; }

 private:
  std::unique_ptr<zvLuaObj> lua_;
  const ClassRecord* class_;
};

// The live object at `address` when it is of class `cls` (or derives from
// it); null otherwise.
baseObj* LiveObject(const void* address, const ClassRecord* cls);

// Makes sure `vtable[className]` exists with its method table and, with a
// parent, links the method table's metatable to the parent's metatable.
// Leaves the class's method table on the stack (nil after a failure).
void RegisterClassTables(lua_State* L, const char* className, const char* parentName);
// Pushes a new object table of class `className` whose `this` is `object`;
// pushes nothing and logs when the class has no tables in `L`.
bool NewCObject(lua_State* L, const char* className, baseObj* object);

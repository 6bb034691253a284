#pragma once
// TMessage: a window message (kind, name, target), and its script view.
#include <memory>
#include <string>

struct lua_State;
class TWindow;
class TLuaObjectWrapper;

enum TMessageKind : int {
  kGeneric = 0,
  kCloseWindow = 1,
  kDefaultAction = 2,
  kButtonPress = 3,
  kPressAnyKey = 4,
  kQuitNow = 5,
  kModalClosed = 6,
  kTextEditChanged = 7,
  kCommandOnly = 8,
  kSliderValChanged = 9,
  kSliderMouseUp = 10,
  kSliderPageUp = 11,
  kSliderPageDown = 12,
  kUserMessageBase = 1000,
};

class TMessage {
 public:
  TMessage(int kind, std::string name, TWindow* target = nullptr)
      : kind(kind), name(std::move(name)), target(target) {}
  virtual ~TMessage() = default;
  virtual const char* GetClassName() const { return "TMessage"; }
  virtual bool IsKindOf(const char* className) const;

  int kind;
  std::string name;
  TWindow* target;  // none: the focus window
};

// A message posted by a script: keeps the script's message value alive in
// the registry while it is queued.
class TLuaMessageWrapper : public TMessage {
 public:
  // Takes (pops) the message value on top of the stack of `L`.
  TLuaMessageWrapper(const TMessage& from, lua_State* L);
  ~TLuaMessageWrapper() override;
  const char* GetClassName() const override { return "TLuaMessageWrapper"; }
  bool IsKindOf(const char* className) const override;
  // Pushes the script value.
  void PushValue(lua_State* L) const;

 private:
  std::unique_ptr<TLuaObjectWrapper> value_;
};

// The script view: a full userdata owning the message, with the metatable
// stored in the registry under "qmMessageMetatable" ("type", "name", "__gc").
void RegisterMessageMetatable(lua_State* L);
void PushMessage(lua_State* L, std::unique_ptr<TMessage> message);
// The message held by the value at `index`, or null when it is none.
TMessage* ToMessage(lua_State* L, int index);

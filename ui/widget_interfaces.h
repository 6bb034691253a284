#pragma once
// What the layout scripts' widget functions ("GetLabel", "SetCommand",
// "_SetBitmap", ...) need from widgets. Text windows, buttons and images
// implement the parts that apply to them.
#include <memory>
#include <string>

class TLuaFunction;

// Text windows and buttons.
class TLabelled {
 public:
  virtual ~TLabelled() = default;
  virtual std::string GetLabel() const = 0;
  virtual void SetLabel(const std::string& text) = 0;
};

// Toggle and radio buttons.
class TToggleable {
 public:
  virtual ~TToggleable() = default;
  virtual bool IsOn() const = 0;
  virtual void SetOn(bool on) = 0;
};

// Buttons whose action can be a script function.
class TCommandTarget {
 public:
  virtual ~TCommandTarget() = default;
  virtual void SetCommand(std::unique_ptr<TLuaFunction> command) = 0;
};

// Image windows.
class TImageHolder {
 public:
  virtual ~TImageHolder() = default;
  virtual void SetImageByName(const std::string& name, float scale) = 0;
  virtual bool HasImage() const = 0;
};

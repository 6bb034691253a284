#pragma once
// What the window manager and layers need from a button: hot keys press it,
// Enter and Escape run the default and cancel buttons. Buttons implement it.
class TPressable {
 public:
  virtual ~TPressable() = default;
  // A full press: sound, state change, action.
  virtual bool Press() = 0;
  // The action and press messages only; true when the action took the
  // button off the screen.
  virtual bool DoPress() = 0;
  virtual bool IsDefaultButton() const = 0;
  virtual bool IsCancelButton() const = 0;
};

#pragma once
// TCustomTextEdit: the game's name field, made for the layout type
// "TextEdit". Besides the text edit's keys:
//   "clearinitial" (bool)  the first edit (of any kind) or the first click
//                          clears the initial text
//   "enablewindow" (name)  a window of the field's layer shown while the
//                          field holds text (a typed character shows it, a
//                          Backspace that empties the field hides it)
// Every accepted character plays one of four typing sounds (group 1000),
// drawn with the platform's random generator; the sounds are preloaded
// when the field is made. Backspace makes no sound.
#include <memory>
#include <string>

#include "res/asset_map.h"
#include "ui/widgets/text_edit.h"

class TCustomTextEdit : public TTextEdit {
 public:
  static constexpr int kTypingSounds = 4;

  TCustomTextEdit();
  ~TCustomTextEdit() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TCustomTextEdit"; }
  bool IsKindOf(TWindowClassId id) const override {
    return id == &TCustomTextEdit::Create || TTextEdit::IsKindOf(id);
  }

  void Init(const TWindowStyle& style) override;
  bool OnMouseUp(TWindowPoint p) override;
  bool AllowEdit(int kind, int byte) override;

  // The typing sound (its number 1 .. 4, its name) for a draw from [0, 1).
  static int TypingNumber(double draw);
  static std::string TypingSound(double draw);
  // The number of the last typing sound played (1 .. 4), 0 before any.
  int LastSound() const { return lastSound_; }

 private:
  void ClearInitial();
  void ShowEnableWindow(bool on);

  TAssetMap sounds_;
  bool clearInitial_ = false;
  bool cleared_ = false;
  std::string enableWindow_;
  int lastSound_ = 0;
};

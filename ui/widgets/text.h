#pragma once
// TText ("Text"): a window showing marked-up text through a text box.
// Links in the text ("<a id='ok'>...</a>") press the button of that name in
// the window's layer. Labels are translated through the string table while
// the game's strings are loaded.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/widget_interfaces.h"
#include "ui/window.h"

class TTextBox;

class TText : public TWindow, public TLabelled {
 public:
  TText();
  ~TText() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TText"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TText::Create || TWindow::IsKindOf(id); }

  // Reads "font" {face, size, colour}, "name", "label", "defflags",
  // "flags", "padding" and the rotation keys; a window of size 0 gets no
  // text box (and logs why).
  void Init(const TWindowStyle& style) override;
  void Draw() override;
  // Scrolls so that 0 shows the first line and 1 the last one.
  void SetScroll(float fraction, float extra = 0) override;
  bool OnMouseDown(TWindowPoint p) override;
  bool OnMouseUp(TWindowPoint p) override;
  bool OnMouseMove(TWindowPoint p) override;
  bool OnMouseLeave() override;

  virtual void SetText(const std::string& text);
  virtual std::string GetText() const;
  // Colour channels 0..1.
  void SetTextColor(float r, float g, float b, float a);
  // Degrees clockwise about (originX, originY) of the window.
  void SetRotation(float degrees, float originX, float originY);
  TTextBox* Box() const { return box_.get(); }
  // The first line shown, in lines (SetScroll).
  float FirstVisibleLine() const { return firstLine_; }

  // The label as shown: while the game's strings are loaded, "#word" shows
  // "word", a number stays, any other label is looked up.
  static std::string TranslateLabel(const std::string& label);

  // TLabelled.
  std::string GetLabel() const override { return GetText(); }
  void SetLabel(const std::string& text) override { SetText(text); }

 protected:
  // How far the text block moves inside the window (window pixels), added
  // before rotation; none for a plain text window.
  virtual void BlockOffset(float& dx, float& dy) const {
    dx = 0;
    dy = 0;
  }
  // The laid-out text's bounds in window pixels before any block offset,
  // scroll or rotation; false without text.
  bool TextBlockBounds(float& left, float& top, float& width, float& height) const;
  float Rotation() const { return rotation_; }
  const std::string& Face() const { return face_; }
  int Alignment() const { return alignment_; }
  uint32_t TextColor() const { return argb_; }
  // The link under a point of the window ("" for none).
  std::string LinkAt(TWindowPoint p);
  // Where the text box's top-left goes, relative to the window, and the
  // vertical scroll offset in pixels.
  void TextPlacement(float& x, float& y) const;

 private:
  std::unique_ptr<TTextBox> box_;
  int padding_ = 0;
  std::string pressedLink_;
  float rotation_ = 0;
  float originX_ = 0, originY_ = 0;
  float firstLine_ = 0;
  std::string face_;
  int size_ = 16;
  uint32_t argb_ = 0xFF00FF00;
  int alignment_ = 0;
};

// Colour channels 0..1 (clamped) as 0xAARRGGBB.
uint32_t ArgbFromChannels(float r, float g, float b, float a);

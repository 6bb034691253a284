#pragma once
// TTextEdit ("TextEdit"): a one-line text entry. It shows its content (or
// one "*" per byte for passwords) with a blinking caret while it has the
// focus, limits the length ("length": bytes in byte mode, characters in
// utf8 mode), swallows the characters of "ignore", pastes from the
// clipboard (ctrl+V, shift+Insert) and moves the focus on Tab through the
// edits of its layer (its Tab group). Every accepted edit posts a
// kTextEditChanged message named after the edit.
//
// Derived edits refine what is allowed through AllowEdit/AllowEditChar,
// called with these kinds:
//   0 insert a character, 1 delete one or move the caret, 2 Enter,
//   3 Tab, 4 paste, 5 an edit was refused (notification only).
#include <memory>
#include <string>
#include <vector>

#include "app/clock.h"
#include "ui/widgets/text.h"

class TTextEdit : public TText {
 public:
  enum EditKind : int { kInsert = 0, kDeleteOrMove = 1, kEnter = 2, kTab = 3, kPaste = 4, kRefused = 5 };
  using TabGroup = std::vector<TTextEdit*>;

  TTextEdit();
  ~TTextEdit() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TTextEdit"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TTextEdit::Create || TText::IsKindOf(id); }

  bool OnAdded() override;
  // Reads "password", "length", "ignore", "utf8"; the label is the initial
  // content, never translated.
  void Init(const TWindowStyle& style) override;
  void Draw() override;
  bool OnTimer() override;
  bool OnChar(unsigned char c) override;
  bool OnText(const std::string& text) override;
  bool OnKeyDown(int key, int modifiers) override;
  void OnGainFocus(TWindow* previous) override;

  // Replaces the content; the caret goes to its end.
  void SetText(const std::string& text) override;
  std::string GetText() const override { return content_; }
  void SetPassword(bool on);
  bool IsPassword() const { return password_; }
  void SetUtf8(bool on) { utf8_ = on; }
  bool IsUtf8() const { return utf8_; }
  void SetMaxLength(int length) { maxLength_ = length; }
  int MaxLength() const { return maxLength_; }
  void SetIgnore(const std::string& chars) { ignore_ = chars; }
  void SetActive(bool on);
  size_t Cursor() const { return cursor_; }
  bool CaretVisible() const { return caretVisible_; }
  const std::shared_ptr<TabGroup>& Group() const { return group_; }

  // What is shown: the content escaped for the markup (or stars), with the
  // caret mark while the caret is visible.
  void UpdateDisplay();
  // Joins the Tab group of the layer, or starts one; starts the blinking.
  void EnsureTabGroup();

  virtual bool AllowEdit(int kind, int byte);
  virtual bool AllowEditChar(int kind, uint32_t codePoint);

 private:
  bool Paste();
  void MoveFocusToNext();
  void Changed();
  // Byte length of the character at / before the cursor.
  size_t CharAt(size_t pos) const;
  size_t CharBefore(size_t pos) const;
  size_t Characters(const std::string& s) const;

  int maxLength_ = 10;
  std::shared_ptr<TabGroup> group_;
  std::string content_;
  size_t cursor_ = 0;
  bool active_ = true;
  bool utf8_ = false;
  bool password_ = false;
  bool caretVisible_ = false;
  std::string ignore_;
  TClock blinkClock_;
};

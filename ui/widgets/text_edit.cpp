/*
 * Implements the one-line text entry. Character and key events edit content_ and the byte offset
 * cursor_, each edit rebuilds the displayed markup through UpdateDisplay and posts a change
 * message, and Draw paints the caret bar over the layout the base text widget produced. A
 * repeating 200 ms timer, started when the edit first joins a Tab group, re-runs UpdateDisplay so
 * the caret blinks. Insertions, backspace, caret moves, Tab, Enter and paste first ask the virtual
 * AllowEdit/AllowEditChar hooks, and refusals are reported back through the same hooks with
 * kRefused. The edits of one modal layer share one vector of pointers, which Tab walks.
 */
#include "ui/widgets/text_edit.h"

#include <algorithm>
#include <cmath>

#include "app/log.h"
#include "app/platform.h"
#include "app/platform_event.h"
#include "app/settings.h"
#include "gfx/text/font_cache.h"
#include "gfx/text/text_box.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/widgets/utf8_text.h"
#include "ui/widgets/widget_draw.h"
#include "ui/window_manager.h"
#include "ui/window_renderer.h"
#include "ui/window_script.h"
#include "ui/window_spider.h"
#include "ui/window_style.h"

namespace {

// With an 800 ms period the caret is hidden while the clock is up to 400 ms into the period and
// shown for the rest; the 200 ms tick samples this four times per period.
constexpr int kBlinkPeriodMs = 800;
constexpr int kCaretHiddenUntilMs = 400;
constexpr int kBlinkTickMs = 200;
// "length" beyond this is taken for a mistake: the default applies.
constexpr double kLongestLength = 1 << 20;

// Content shown through the markup reader: "\" and "<" would start escapes
// and tags, so each is escaped.
std::string EscapeMarkup(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // Example: a<b becomes a\<b, so typed text can never open a tag such as the caret mark.
    if (c == '\\' || c == '<') out += '\\';
    out += c;
  }
  return out;
}

// The first text edit with a group in a subtree, children front to back,
// not descending into text edits.
class FindGroupedEdit : public TWindowSpider {
 public:
  explicit FindGroupedEdit(const TTextEdit* self) : self_(self) {}
  // Returning false stops the whole walk; a text edit that is this one or has no group returns
  // true without its children being visited, so edits nested in edits are never searched.
  bool Visit(TWindow* window) override {
    if (auto* edit = dynamic_cast<TTextEdit*>(window)) {
      if (edit != self_ && edit->Group()) {
        found = edit;
        return false;
      }
      return true;
    }
    // Any other window is descended, and a stop from inside it propagates out.
    return window->Visit(*this);
  }
  TTextEdit* found = nullptr;

 private:
  const TTextEdit* self_;
};

bool HasGlyph(const std::string& face, uint32_t cp) {
  auto font = GetFont(face);
  // A font that cannot be loaded counts as lacking the glyph.
  return font && font->FindGlyph(cp) >= 0;
}

}  // namespace

TTextEdit::TTextEdit() {
  SetLowFlags(kWindowTakesFocus);
  blinkClock_.Resume();
}

TTextEdit::~TTextEdit() {
  // The vector is shared with the other edits of the layer; only this pointer is removed, and the
  // vector itself goes away with its last owner.
  if (group_) group_->erase(std::remove(group_->begin(), group_->end(), this), group_->end());
}

std::unique_ptr<TWindow> TTextEdit::Create() { return std::make_unique<TTextEdit>(); }

bool TTextEdit::OnAdded() {
  EnsureTabGroup();
  return true;
}

void TTextEdit::EnsureTabGroup() {
  TModalWindow* layer = GetModal();
  // Called from OnAdded, Init, Draw and OnKeyDown because the edit may not be inside a modal layer
  // yet when first added; it does nothing once a group exists, so the blink task is started at
  // most once, and nothing while there is no layer.
  if (group_ || !layer) return;
  // Repeating 200 ms task that drives OnTimer, and with it the blink.
  Animate(kBlinkTickMs, true, true, false);
  FindGroupedEdit finder(this);
  layer->Visit(finder);
  if (finder.found) {
    group_ = finder.found->Group();
    group_->push_back(this);
  } else {
    // First grouped edit in its layer: a new group holding only itself.
    group_ = std::make_shared<TabGroup>(TabGroup{this});
  }
}

void TTextEdit::Init(const TWindowStyle& style) {
  EnsureTabGroup();
  bool password = style.GetBool("password", false);
  double length = style.GetNumber("length", 10);
  std::string ignore = style.GetString("ignore", "");
  utf8_ = style.GetBool("utf8", false);
  // The label is the initial content as written.
  TWindowManager* m = TWindowManager::Get();
  TWindowScript* script = m ? m->Script() : nullptr;
  // The script's strings-loaded flag is cleared while TText::Init reads the label and restored
  // afterwards, so the label is taken as written.
  bool stringsLoaded = script && script->StringsLoaded();
  if (script) script->SetStringsLoaded(false);
  if (password) SetPassword(true);
  TText::Init(style);
  if (script) script->SetStringsLoaded(stringsLoaded);
  // A NaN, infinite, negative or above-2^20 length falls back to 10; any other value is truncated,
  // e.g. 12.9 gives 12.
  maxLength_ = std::isfinite(length) && length >= 0 && length <= kLongestLength ? static_cast<int>(length) : 10;
  ignore_ = ignore;
}

void TTextEdit::SetText(const std::string& text) {
  // In utf8 mode ill-formed bytes are dropped before storing, so the cursor always lands on
  // character boundaries.
  content_ = utf8_ ? Utf8Sanitized(text) : text;
  cursor_ = content_.size();
  UpdateDisplay();
}

void TTextEdit::SetPassword(bool on) {
  password_ = on;
  UpdateDisplay();
}

void TTextEdit::SetActive(bool on) {
  active_ = on;
  UpdateDisplay();
}

void TTextEdit::UpdateDisplay() {
  // Password mode shows one star per byte, so a two-byte character shows two stars; stars need no
  // escaping.
  auto shown = [this](const std::string& part) { return password_ ? std::string(part.size(), '*') : EscapeMarkup(part); };
  TWindowManager* m = TWindowManager::Get();
  std::string text;
  // Only the focused edit shows the caret mark; an unfocused edit hides its caret.
  if (m && m->GetFocus() == this) {
    int t = blinkClock_.Now() % kBlinkPeriodMs;
    // Example: at 1234 ms the phase is 434, past 400, so the caret shows.
    bool visible = t > kCaretHiddenUntilMs;
    if (visible != caretVisible_) {
      caretVisible_ = visible;
      // Repaint only when the blink state flips, not at every tick.
      m->Invalidate();
    }
    // The mark goes at byte cursor_ so the layout can report where the caret stands; an inactive
    // edit shows its content without it.
    if (visible && active_)
      text = shown(content_.substr(0, cursor_)) + "<cursor>" + shown(content_.substr(cursor_));
    else
      text = shown(content_);
  } else {
    caretVisible_ = false;
    text = shown(content_);
  }
  TText::SetText(text);
}

bool TTextEdit::OnTimer() {
  UpdateDisplay();
  return true;
}

void TTextEdit::OnGainFocus(TWindow*) { UpdateDisplay(); }

void TTextEdit::Draw() {
  EnsureTabGroup();
  TText::Draw();
  TTextBox* box = Box();
  // No bar without a laid-out box, in the hidden phase of the blink, or for an inactive edit.
  if (!box || !caretVisible_ || !active_) return;
  const TTextLayout& layout = box->Lines();
  if (layout.caretLine < 0) return;
  // The caret: a bar as tall as its line where the caret mark stood.
  float lineX = 0, lineY = 0, lineHeight = static_cast<float>(Height());
  // A caret line past the last laid-out line sits just below that line with its height; with no
  // lines at all it stays at the top with the widget's height.
  if (static_cast<size_t>(layout.caretLine) < layout.lines.size()) {
    const TTextLine& line = layout.lines[static_cast<size_t>(layout.caretLine)];
    lineX = line.x;
    lineY = line.y;
    lineHeight = line.height;
  } else if (!layout.lines.empty()) {
    const TTextLine& last = layout.lines.back();
    lineY = last.y + last.height;
    lineHeight = last.height;
  }
  float x, y;
  TextPlacement(x, y);
  float top = 0;
  // Vertical alignment: bottom shifts the layout by the whole free height, centre by half; e.g. a
  // 40-pixel widget with a 16-pixel layout gives top 12.
  if (Alignment() & kVAlignBottom) top = static_cast<float>(Height()) - layout.height;
  else if (Alignment() & kVAlignCenter) top = (static_cast<float>(Height()) - layout.height) / 2.0f;
  if (layout.lines.empty()) lineHeight = std::min(lineHeight, static_cast<float>(Height()));
  TWindowRenderer* r = GetWindowRenderer();
  if (!r) return;
  TWindowPoint o = DrawOrigin();
  int cx = o.x + static_cast<int>(std::lround(x + lineX + layout.caretX));
  int cy = o.y + static_cast<int>(std::lround(y + top + lineY));
  uint32_t argb = TextColor();
  // The text colour is ARGB: bits 16, 8 and 0 give red, green and blue scaled to 0..1; the bar is
  // drawn opaque.
  auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; };
  // The bar is two pixels wide and clipped to the renderer's current clip.
  TWindowRect bar = Intersect({cx, cy, cx + 2, cy + static_cast<int>(std::lround(lineHeight))}, r->GetClipRect());
  if (!bar.IsEmpty()) r->FillRect(bar, channel(16), channel(8), channel(0), 1.0f);
}

// Byte length of the character starting at pos: 0 at or past the end, 1 in byte mode or for a
// stray byte in utf8 mode, so a move right always progresses.
size_t TTextEdit::CharAt(size_t pos) const {
  if (pos >= content_.size()) return 0;
  if (!utf8_) return 1;
  size_t n = Utf8CharLength(content_, pos);
  return n ? n : 1;
}

// Backspace and left moves step by this; e.g. with "aé" and cursor 3 in utf8 mode the previous
// start is 1, giving 2 bytes.
size_t TTextEdit::CharBefore(size_t pos) const {
  if (pos == 0) return 0;
  return utf8_ ? pos - Utf8PreviousStart(content_, pos) : 1;
}

size_t TTextEdit::Characters(const std::string& s) const { return utf8_ ? Utf8CharCount(s) : s.size(); }

bool TTextEdit::AllowEdit(int kind, int byte) {
  switch (kind) {
    case kInsert:
      // In byte mode an insertion needs size + 1 below maxLength_; otherwise the refusal is
      // reported through this same hook with kRefused, which the base answers with false.
      if (!utf8_ && !(static_cast<long long>(content_.size()) + 1 < maxLength_)) {
        AllowEdit(kRefused, byte);
        return false;
      }
      return true;
    // Deletes, moves and pastes pass; Enter, Tab and refusals do not, so in the base edit Tab
    // moves the focus and Enter does nothing.
    case kDeleteOrMove:
    case kPaste:
      return true;
    default:
      return false;
  }
}

bool TTextEdit::AllowEditChar(int kind, uint32_t codePoint) {
  if (kind == kInsert) {
    // utf8 mode counts characters instead of bytes; a code point with a glyph in neither the
    // edit's face nor the default font is refused too.
    bool refuse = utf8_ && static_cast<long long>(Utf8CharCount(content_)) >= maxLength_;
    if (!refuse && !HasGlyph(Face(), codePoint) && !HasGlyph(kDefaultFontFile, codePoint)) refuse = true;
    if (refuse) {
      // ASCII refusals go to the byte hook, others to this hook; the kRefused call skips the
      // insert branch and ends in AllowEdit(kRefused, ' '), which gives false.
      if (codePoint < 128) AllowEdit(kRefused, static_cast<int>(codePoint));
      else AllowEditChar(kRefused, codePoint);
      return false;
    }
  }
  // Non-ASCII code points reach the byte hook as a space.
  return AllowEdit(kind, codePoint < 128 ? static_cast<int>(codePoint) : ' ');
}

void TTextEdit::Changed() {
  if (GetSettingFlag("verbosedebug")) {
    // In password mode only the byte count is logged, never the content.
    if (password_) Log("Text edit '%s' changed: %zu bytes", GetName().c_str(), content_.size());
    else Log("Text edit '%s' changed: '%s'", GetName().c_str(), content_.c_str());
  }
  if (TWindowManager* m = TWindowManager::Get()) m->PostMessage(std::make_unique<TMessage>(kTextEditChanged, GetName()));
}

bool TTextEdit::OnChar(unsigned char c) { return OnText(std::string(1, static_cast<char>(c))); }

bool TTextEdit::OnText(const std::string& text) {
  // Returning false leaves the event unhandled, so HandleEvent passes it to the parent.
  if (!active_ || text.empty()) return false;
  unsigned char c = static_cast<unsigned char>(text[0]);
  // Backspace: at the start it only reports a refusal; otherwise the whole character before the
  // caret is removed.
  if (c == 8) {
    if (cursor_ == 0) {
      AllowEditChar(kRefused, 8);
      return false;
    }
    if (!AllowEdit(kDeleteOrMove, 8)) return false;
    size_t n = CharBefore(cursor_);
    content_.erase(cursor_ - n, n);
    cursor_ -= n;
    UpdateDisplay();
    Changed();
    return true;
  }
  if (c == 9) {
    // Tab always returns false; when the hook refuses Tab, as the base does, the focus passes to
    // the next displayed edit of the group.
    if (!AllowEditChar(kTab, 9) && group_) MoveFocusToNext();
    return false;
  }
  if (c == 13) {
    // Enter only posts a change message, and only when a derived hook allows it.
    if (!AllowEditChar(kEnter, 13)) return false;
    Changed();
    return true;
  }
  // Other control bytes are ignored.
  if (c < 32) return false;
  // Byte mode refuses non-ASCII bytes unless in password mode.
  if (c >= 128 && !utf8_ && !password_) return false;
  // The first character: a whole UTF-8 sequence in utf8 mode (an
  // ill-formed one is refused), one byte otherwise.
  size_t length = 1;
  if (c >= 128) {
    length = Utf8CharLength(text, 0);
    if (length == 0) {
      if (utf8_) return false;
      length = 1;
    }
  }
  std::string character = text.substr(0, length);
  // A character listed in ignore_ is swallowed: nothing is inserted, yet a change message is still
  // posted and the event counts as handled.
  if (!ignore_.empty() && ignore_.find(character) != std::string::npos) {
    Changed();
    return true;
  }
  uint32_t cp = length > 1 ? Utf8CodePoint(text, 0) : c;
  if (!AllowEditChar(kInsert, cp)) return false;
  // The byte limit holds for a character of several bytes too.
  if (!utf8_ && length > 1 && !(static_cast<long long>(content_.size() + length) < maxLength_)) {
    AllowEdit(kRefused, c);
    return false;
  }
  content_.insert(cursor_, character);
  cursor_ += character.size();
  UpdateDisplay();
  Changed();
  return true;
}

void TTextEdit::MoveFocusToNext() {
  TWindowManager* m = TWindowManager::Get();
  if (!m || !group_) return;
  // A local owner keeps the vector alive while SetFocus runs.
  std::shared_ptr<TabGroup> group = group_;
  auto self = std::find(group->begin(), group->end(), this);
  // If this edit is not in the vector, the search starts after index 0.
  size_t at = self == group->end() ? 0 : static_cast<size_t>(self - group->begin());
  for (size_t step = 1; step <= group->size(); ++step) {
    // Cyclic walk forward: with three edits and this one at 1 it tries 2, then 0, then 1, which is
    // itself and is skipped.
    TTextEdit* next = (*group)[(at + step) % group->size()];
    if (next != this && next->IsDisplayed()) {
      m->SetFocus(next);
      // Rebuilds this edit's display now that it has lost the focus, so its caret mark goes.
      UpdateDisplay();
      return;
    }
  }
}

bool TTextEdit::OnKeyDown(int key, int modifiers) {
  EnsureTabGroup();
  if (key == kKeyLeft || key == kKeyRight) {
    bool left = key == kKeyLeft;
    // At either end the move is only reported as refused, and the key is still consumed.
    if (left ? cursor_ == 0 : cursor_ >= content_.size()) {
      AllowEdit(kRefused, key);
      return true;
    }
    if (AllowEdit(kDeleteOrMove, key)) {
      if (left) cursor_ -= CharBefore(cursor_);
      else cursor_ += CharAt(cursor_);
      UpdateDisplay();
      return true;
    }
    // A refused move is treated like any other key.
  } else if (key == kKeyDelete) {
    // Delete removes the character after the caret without asking the hooks or posting a change
    // message; at the end it only reports a refusal.
    if (cursor_ < content_.size()) {
      content_.erase(cursor_, CharAt(cursor_));
      UpdateDisplay();
    } else {
      AllowEdit(kRefused, key);
    }
    return true;
  } else if ((key == 'V' && (modifiers & kModControl)) || key == kKeyInsert) {
    if (Paste()) return true;
  } else if (key > 'Z') {
    return false;
  }
  // Other keys up to 'Z' are consumed unless ctrl, alt or extended is held, so plain keys stop
  // here while shortcuts travel on to the parent.
  return (modifiers & (kModControl | kModAlt | kModExtended)) == 0;
}

bool TTextEdit::Paste() {
  if (!AllowEditChar(kPaste, 0)) return false;
  TPlatform* p = TPlatform::Get();
  std::string text = p ? p->GetClipboardText() : std::string();
  // No platform or an empty clipboard means no paste.
  if (text.empty()) return false;
  if (utf8_) {
    if (!IsValidUtf8(text)) return false;
  } else {
    for (char ch : text) {
      unsigned char b = static_cast<unsigned char>(ch);
      // In byte mode a zero byte or any byte from 0xC0 up rejects the whole paste.
      if (b == 0 || b >= 0xC0) return false;
    }
  }
  // At most maxLength characters, without ignored characters and control
  // bytes.
  std::string kept;
  size_t characters = 0;
  // The first maxLength_ characters are kept before filtering, so filtered characters still use up
  // the limit; e.g. limit 3 and "a\tbc" keeps "a\tb", which cleans to "ab". A negative limit keeps
  // nothing.
  for (size_t pos = 0; pos < text.size() && characters < static_cast<size_t>(std::max(maxLength_, 0)); ++characters) {
    size_t n = utf8_ ? Utf8CharLength(text, pos) : 1;
    kept.append(text, pos, n);
    pos += n;
  }
  std::string cleaned;
  for (size_t pos = 0; pos < kept.size();) {
    size_t n = utf8_ ? Utf8CharLength(kept, pos) : 1;
    std::string character = kept.substr(pos, n);
    pos += n;
    if (!ignore_.empty() && ignore_.find(character) != std::string::npos) continue;
    if (n == 1 && static_cast<unsigned char>(character[0]) < 32) continue;
    cleaned += character;
  }
  // A paste replaces the whole content, and SetText leaves the caret at its end.
  SetText("");
  if (!cleaned.empty()) {
    AllowEditChar(kInsert, 32);
    SetText(cleaned);
  }
  if (GetSettingFlag("verbosedebug"))
    Log("Text edit '%s' pasted: %zu bytes", GetName().c_str(), content_.size());
  return true;
}

// Text windows, links and text edits: limits, passwords, ignored
// characters, pastes, Tab order and the changed messages.
#include "app/platform.h"
#include "app/platform_data.h"
#include "gfx/text/text_box.h"
#include "res/strings/string_table.h"
#include "platform/native_window.h"
#include "tests/widgets/widget_fixture.h"
#include "ui/widgets/button.h"
#include "ui/widgets/text.h"
#include "ui/widgets/text_edit.h"

namespace {

class TextEditTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    PushLayer("dlg");
    platform_ = std::make_unique<TPlatform>(&data_);
  }
  void TearDown() override {
    // The platform is released before the base tear-down, so it is gone before the fixture's
    // script and window manager are destroyed.
    platform_.reset();
    WidgetFixture::TearDown();
  }
  // The keys must begin with a comma, as in ", utf8=true", since they are appended after h=30.
  // Focusing the edit makes the characters and keys sent afterwards reach it.
  TTextEdit* Edit(const std::string& keys) {
    Run("MakeDialog{ TextEdit{ name='e', w=200, h=30" + keys + " } }");
    auto* e = Find<TTextEdit>("e");
    manager_->SetFocus(e);
    return e;
  }
  // Goes through the main window's clipboard and Control+V, the same path as a user's paste.
  void Paste(const std::string& text) {
    data_.mainWindow->SetClipboardText(text);
    Key('V', kModControl);
  }
  int Changes(const std::string& name) {
    // The idle event comes first so that queued messages are delivered before counting. Clearing
    // messages_ afterwards means each call counts only what arrived since the previous call.
    Send(kEventIdle);
    int n = static_cast<int>(std::count(messages_.begin(), messages_.end(), "7:" + name));
    messages_.clear();
    return n;
  }
  std::unique_ptr<TPlatform> platform_;
};

// With the default limit, typing 12 letters keeps 9 in byte mode and 10 in utf8 mode, while a
// paste keeps 10 in either mode. Every case also checks that the cursor ends up at the end of the
// text.
TEST_F(TextEditTest, LengthLimitsBytesOrCharactersAndCutsPastes) {
  struct Case {
    const char* keys;
    const char* typed;
    const char* paste;  // "" for none
    const char* want;
  } cases[] = {
      {"", "abcdefghijkl", "", "abcdefghi"},                    // byte mode: length − 1 typed
      {", utf8=true", "abcdefghijkl", "", "abcdefghij"},        // utf8: length characters
      {", utf8=true", "", "abcdefghijklmno", "abcdefghij"},     // a paste of 15 keeps 10
      {"", "", "abcdefghijklmno", "abcdefghij"},                // also in byte mode
      {", length=3", "xyz", "", "xy"},
      {", utf8=true", "", "a\tb", "ab"},                        // control bytes go
      {", ignore=' -'", "a b-c", "", "abc"},                    // ignored characters are swallowed
      {", ignore='-'", "", "1-2-3", "123"},
      {", length=1e300", "abcdefghijkl", "", "abcdefghi"},       // a huge length falls back to 10
  };
  for (const Case& c : cases) {
    TTextEdit* e = Edit(c.keys);
    Type(c.typed);
    // An empty paste string means this case pastes nothing.
    if (*c.paste) Paste(c.paste);
    EXPECT_EQ(e->GetText(), c.want) << c.keys << " typed " << c.typed << " pasted " << c.paste;
    EXPECT_EQ(e->Cursor(), e->GetText().size());
    // The edit is removed and deleted on the next idle, so that the next case's Find("e") reaches
    // only the new edit.
    manager_->QueueDelete(e->GetParent()->RemoveChild(e));
    Send(kEventIdle);
  }
}

// With utf8 and length 4, the limit counts characters: é (2 bytes), € (3 bytes) and x make 3
// characters in 6 bytes.
TEST_F(TextEditTest, Utf8ModeEditsWholeCharacters) {
  TTextEdit* e = Edit(", utf8=true, length=4");
  Send(kEventWideChar, 0, 0, 0xE9);     // é
  Send(kEventWideChar, 0, 0, 0x20AC);   // €
  Type("x");
  EXPECT_EQ(e->GetText(), "\xC3\xA9\xE2\x82\xAC" "x");
  Key(kKeyLeft);
  Key(kKeyLeft);
  // The cursor counts bytes: two Lefts from byte 6 step over x and €, landing on 2, just before
  // the euro sign.
  EXPECT_EQ(e->Cursor(), 2u);
  Key(kKeyDelete);  // the whole euro sign
  EXPECT_EQ(e->GetText(), "\xC3\xA9x");
  // Backspace arrives as a typed '\b' character.
  Type("\b");  // the whole é
  EXPECT_EQ(e->GetText(), "x");
  EXPECT_EQ(e->Cursor(), 0u);
  // Ill-formed pastes and lone bytes are refused.
  Paste("ab\xC3");
  EXPECT_EQ(e->GetText(), "x");
  Send(kEventChar, 0, 0, 0xC3);
  EXPECT_EQ(e->GetText(), "x");
  // The cut never splits a character.
  Paste("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
  EXPECT_EQ(e->GetText(), "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
}

// Each of the three typed characters shows as one star in the box and reports one change.
TEST_F(TextEditTest, PasswordShowsStarsAndKeepsTheText) {
  TTextEdit* e = Edit(", password=true");
  Type("ab<");
  EXPECT_EQ(e->GetText(), "ab<");
  EXPECT_EQ(e->Box()->Text().find("ab"), std::string::npos);
  std::string shown = e->Box()->Text();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '*'), 3);
  EXPECT_EQ(Changes("e"), 3);
}

// The box text escapes both the backslash and '<' with a backslash, so a\<b is shown as a\\\<b.
// "<cursor>" is appended only while the caret is visible.
TEST_F(TextEditTest, ShownTextEscapesMarkupAndTheCaretBlinks) {
  TTextEdit* e = Edit("");
  Type("a\\<b");
  EXPECT_EQ(e->GetText(), "a\\<b");
  // The caret shows in the second half of each 800 ms period.
  bool sawCaret = false, sawNone = false;
  // Eight steps of 100 ms span one whole blink period, so both states must appear.
  for (int i = 0; i < 8; ++i) {
    Advance(100);
    e->UpdateDisplay();
    std::string shown = e->Box()->Text();
    if (e->CaretVisible()) {
      EXPECT_EQ(shown, "a\\\\\\<b<cursor>");
      sawCaret = true;
    } else {
      EXPECT_EQ(shown, "a\\\\\\<b");
      sawNone = true;
    }
  }
  EXPECT_TRUE(sawCaret && sawNone);
  // Without focus the caret stays hidden after the next display update.
  manager_->SetFocus(nullptr);
  e->UpdateDisplay();
  EXPECT_FALSE(e->CaretVisible());
}

// The ignored space leaves the text empty yet counts one change. The paste that follows replaces
// the text and counts none.
TEST_F(TextEditTest, IgnoredCharactersStillReportAChange) {
  TTextEdit* e = Edit(", ignore=' '");
  Type(" ");
  EXPECT_EQ(e->GetText(), "");
  EXPECT_EQ(Changes("e"), 1);
  // Pastes replace everything and report nothing.
  Paste("hello");
  EXPECT_EQ(e->GetText(), "hello");
  EXPECT_EQ(Changes("e"), 0);
}

// The group gathers all three edits of the layer, including 'two' nested inside 'box'. Tab goes
// from one to two; once three is hidden, Tab from two skips it and wraps to one.
TEST_F(TextEditTest, TabMovesThroughTheDisplayedEditsOfTheLayer) {
  Run("MakeDialog{ TextEdit{ name='one', w=100, h=20 }, Window{ name='box', w=300, h=300,"
      " TextEdit{ name='two', y=30, w=100, h=20 } }, TextEdit{ name='three', y=60, w=100, h=20 } }");
  auto* one = Find<TTextEdit>("one");
  ASSERT_EQ(one->Group()->size(), 3u);
  EXPECT_EQ(one->Group(), Find<TTextEdit>("three")->Group());
  manager_->SetFocus(one);
  Type("\t");
  EXPECT_EQ(manager_->GetFocus(), Find<TWindow>("two"));
  Find<TWindow>("three")->ClearFlags(kWindowVisible);
  Type("\t");
  EXPECT_EQ(manager_->GetFocus(), one);  // past the hidden one, round to the first
  // Keys: letters are handled, keys with Control are not; Left at the start
  // is refused but handled.
  EXPECT_TRUE(one->OnKeyDown('Q', 0));
  EXPECT_FALSE(one->OnKeyDown('Q', kModControl));
  EXPECT_FALSE(one->OnKeyDown(112, 0));
  EXPECT_TRUE(one->OnKeyDown(kKeyLeft, 0));
}

// Before any strings are loaded, '#plain' stays as written, and a text window of width 0 is logged
// as an error.
TEST_F(TextEditTest, LabelsTranslateOnlyForTextWindows) {
  Run("MakeDialog{ Text{ name='t1', w=100, h=20, label='#plain' }, Text{ name='t2', w=100, h=20, label='3.5' },"
      " Text{ name='zero', w=0, h=20, label='gone' } }");
  EXPECT_EQ(Find<TText>("t1")->GetText(), "#plain");  // no strings loaded
  EXPECT_TRUE(Logged("ERROR: Attempting to create text window of size(0,0): named 'zero', label 'gone'"));
  TStringTable table;
  table.Set("greeting", "Hello");
  platform_->SetStringTable(&table);
  script_->SetStringsLoaded(true);
  Run("MakeDialog{ Text{ name='t3', w=100, h=20, label='#plain' }, Text{ name='t4', w=100, h=20, label='3.5' },"
      " Text{ name='t5', w=100, h=20, label='nolabel' }, Text{ name='t6', w=100, h=20, label='greeting' },"
      " TextEdit{ name='e', w=100, h=20, label='greeting' } }");
  // Once a table is loaded, a leading '#' is stripped and numbers stay as they are. A missing key
  // shows "#####", a known key is translated, and TextEdit labels are not translated.
  EXPECT_EQ(Find<TText>("t3")->GetText(), "plain");
  EXPECT_EQ(Find<TText>("t4")->GetText(), "3.5");
  EXPECT_EQ(Find<TText>("t5")->GetText(), "#####");  // not in the table
  EXPECT_EQ(Find<TText>("t6")->GetText(), "Hello");
  EXPECT_EQ(Find<TTextEdit>("e")->GetText(), "greeting");
  // The table lives on the stack, so it is detached before it goes out of scope. The loaded flag
  // stays set.
  platform_->SetStringTable(nullptr);
  EXPECT_TRUE(script_->StringsLoaded());
}

TEST_F(TextEditTest, LinksPressTheButtonTheyName) {
  // A main loop that only waits for messages is started before the layout is built.
  StartMain("while true do WaitForMessage() end");
  Run("MakeDialog{ Recorder{ name='panel', w=400, h=200,"
      " Text{ name='t', w=400, h=40, label=\"<a id='go'>GOGOGOGO</a> <a id='nowhere'>XXXXXX</a> <a id='panel'>PPPPPP</a>\" },"
      " Button{ name='go', y=100, w=40, h=20, command=function() gLinked = GetButtonName() end } } }");
  auto* t = Find<TText>("t");
  const TTextLayout& layout = t->Box()->Lines();
  ASSERT_EQ(layout.lines.size(), 1u);
  const TTextLine& line = layout.lines[0];
  // Takes the midpoint of the run named id (first glyph's x and the run's endX), scales it by a
  // quarter and offsets it by line.x. Returns -1 when no run carries that id.
  auto centre = [&](const std::string& id) {
    for (const TTextRun& run : line.runs)
      if (run.linkId == id) return static_cast<int>(line.x + (run.glyphs.front().x + run.endX) / 8.0f);
    return -1;
  };
  // The vertical middle of the single laid-out line.
  int y = static_cast<int>(line.y + line.height / 2);
  Move(centre("go"), y);
  EXPECT_EQ(t->Box()->HoverLink(), "go");
  Click(centre("go"), y);
  Send(kEventIdle);
  EXPECT_EQ(Global("gLinked"), "go");
  // The button's message is recorded as "3:go" alongside the command's effect.
  EXPECT_NE(std::find(messages_.begin(), messages_.end(), "3:go"), messages_.end());
  // An id that names no window, or a window that is not a button, only logs an error.
  Click(centre("nowhere"), y);
  EXPECT_TRUE(Logged("ERROR: Command window nowhere not found"));
  Click(centre("panel"), y);
  EXPECT_TRUE(Logged("ERROR: Command window panel not a derived class of TButton"));
  Move(300, 150);  // leaving the text clears the hover
  EXPECT_EQ(t->Box()->HoverLink(), "");
}

}  // namespace

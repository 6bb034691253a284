/*
 * Tests label lookup with parameter substitution, the failure marker and its logging, the
 * string-test mask, the listing of flash entries, and the text helpers scripts use for line
 * breaks, speech lines and window titles. Each failing lookup here returns the five-'#' marker
 * instead of partial text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "res/strings/string_table.h"
#include "res/strings/string_text.h"
#include "test_support.h"

namespace {

TStringTable MakeTable() {
  TStringTable t;
  t.Set("score", "Score: %1% of %2%");
  t.Set("percent", "100%%");
  t.Set("sale", "50% off");
  t.Set("trailing", "50%");
  t.Set("hello", "Hello %NAME%");
  t.Set("NAME", "Ann %1%");  // inserted raw, not formatted again
  t.Set("ITEM", "lamp");
  t.Set("carry", "You carry %1%.");
  t.Set("missingref", "See %NOPE%");
  t.Set("plain", "Hello world");
  // An index too large for an int fails the lookup instead of wrapping into a valid slot.
  t.Set("big", "%99999999999999999999%");
  return t;
}

// Text between two '%' signs is a parameter number, a label whose text is inserted, or nothing for
// a literal '%'. A parameter that begins with '%' must be one such whole token, while any other
// parameter goes in as plain text.
TEST(StringLookup, EscapesParametersAndNestedLabels) {
  const TStringTable table = MakeTable();
  struct Case {
    const char* label;
    std::vector<std::string> params;
    const char* expected;
  } cases[] = {
      {"score", {"3", "5"}, "Score: 3 of 5"},
      {"score", {"3"}, "#####"},  // %2% beyond the parameter count
      {"score", {}, "#####"},
      {"percent", {}, "100%"},
      {"sale", {}, "#####"},      // " off" is no label
      {"trailing", {}, "50%"},    // unmatched, but the empty token is a '%'
      {"hello", {}, "Hello Ann %1%"},
      {"carry", {"%ITEM%"}, "You carry lamp."},
      {"carry", {"%%"}, "You carry %."},
      {"carry", {"%NOPE%"}, "#####"},
      {"carry", {"%ITEM"}, "#####"},  // begins with '%' but does not end with one
      {"carry", {"%"}, "#####"},
      {"carry", {"50"}, "You carry 50."},
      {"missingref", {}, "#####"},
      {"big", {"x"}, "#####"},
      {"absent", {}, "#####"},
  };
  for (const Case& c : cases) {
    std::string result = table.Lookup(c.label, static_cast<int>(c.params.size()), c.params.data());
    EXPECT_EQ(result, c.expected) << c.label << " with " << c.params.size() << " params";
  }
  EXPECT_EQ(table.LookupWithParams("score", "7", "9"), "Score: 7 of 9");
  // Unused slots hold empty strings, so %1% becomes nothing instead of failing.
  EXPECT_EQ(table.LookupWithParams("carry"), "You carry .");  // every slot up to 5 is valid
}

// A bad escape logs its own line, before the missing-label line for the same label.
TEST(StringLookup, FailuresAndBadEscapesAreLoggedUnlessSilent) {
  TStringTable table = MakeTable();
  {
    LogCapture log;
    EXPECT_EQ(table.LookupWithParams("absent"), "#####");
    EXPECT_EQ(table.LookupWithParams("sale"), "#####");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               " ##### : Missing string for label 'absent'",
                               "Non-matched percent (%) escape found in string sale, '50% off'",
                               " ##### : Missing string for label 'sale'",
                           }));
  }
  table.SetSilentMissing(true);
  LogCapture log;
  EXPECT_EQ(table.LookupWithParams("absent"), "#####");
  EXPECT_TRUE(log.Lines().empty());
}

// With "stringtest" on, each character except a space becomes 'x', and a multi-byte UTF-8 sequence
// gives one 'x', not one per byte. The missing marker is not masked.
TEST(StringLookup, StringTestMasksEveryCharacterButSpaces) {
  TStringTable table = MakeTable();
  table.Set("utf8", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC!");
  SetSetting("stringtest", "1");
  EXPECT_EQ(table.LookupWithParams("plain"), "xxxxx xxxxx");
  EXPECT_EQ(table.LookupWithParams("utf8"), "xxxxx xx");
  EXPECT_EQ(table.LookupWithParams("absent"), "#####");
  SetSetting("stringtest", "0");
  EXPECT_EQ(table.LookupWithParams("plain"), "Hello world");
}

// flash01_02 and flash7_3 are listed while flashy and other are not. Once FLASH_musicvolume is
// set, that entry is the only one listed.
TEST(StringLookup, FlashEntries) {
  TStringTable table;
  table.Set("flash01_02", "a");
  table.Set("flash7_3", "b");
  table.Set("flashy", "c");
  table.Set("other", "d");
  std::vector<std::pair<std::string, std::string>> list;
  table.CollectFlashEntries(list);
  EXPECT_EQ(list, (std::vector<std::pair<std::string, std::string>>{{"flash01_02", "a"}, {"flash7_3", "b"}}));

  table.Set("FLASH_musicvolume", "42");
  list.clear();
  table.CollectFlashEntries(list);
  EXPECT_EQ(list, (std::vector<std::pair<std::string, std::string>>{{"FLASH_musicvolume", "42"}}));
}

// Only backslash followed by n becomes a newline; a doubled or trailing backslash stays as
// written.
TEST(StringText, ScriptFacingRules) {
  EXPECT_EQ(ConvertLineBreaks("a\\nb\\n"), "a\nb\n");
  EXPECT_EQ(ConvertLineBreaks("a\\\\x\\"), "a\\\\x\\");

  struct Split {
    const char* text;
    const char* speaker;
    const char* line;
  } splits[] = {
      {"Guard:Hi there", "Guard", "Hi there"},
      {":Hi", "", ":Hi"},
      {"No speaker", "", "No speaker"},
      {"#####", "", ""},
      {"A: b:c", "A", " b:c"},
  };
  // Both outputs are overwritten on each call. The text before the first colon is the speaker only
  // when it is not empty, and the marker gives two empty strings.
  for (const Split& s : splits) {
    std::string speaker = "old", line = "old";
    SplitSpeechLine(s.text, speaker, line);
    EXPECT_EQ(speaker, s.speaker) << s.text;
    EXPECT_EQ(line, s.line) << s.text;
  }

  TStringTable table;
  table.Set("quit", "Really\\nquit?");
  table.Set("blank", "");
  // A leading '#' returns the rest literally instead of looking it up.
  EXPECT_EQ(GetWindowString(table, "#Quit"), "Quit");
  EXPECT_EQ(GetWindowString(table, "quit"), "Really\nquit?");
  EXPECT_EQ(LookupLocalizedText(table, "quit"), "Really\nquit?");
  LogCapture log;
  // An empty text counts as not found, so the label itself comes back and the failure is logged.
  EXPECT_EQ(LookupLocalizedText(table, "blank"), "blank");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Failed to find localized text for [blank]\n"}));
}

}  // namespace

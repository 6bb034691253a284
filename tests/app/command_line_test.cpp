/*
 * Checks the command-line readers against literal lines: the ampersand-joined options list, the
 * quoted or unquoted working directory, the cheat code and the hexadecimal host window. It also
 * checks that JoinCommandLine quotes arguments that hold blanks, so that ParseWorkingDirectory
 * reads them back whole. The single-value readers give an empty optional when their switch is
 * absent, and the list reader then gives no pairs.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The table pins down edge rules. "a=1 b=2" stops after the first pair, yet "My Game" keeps its
// blank. A pair with no '=' gives nothing, and so does a blank straight after "options=". "a="
// gives a pair with an empty value.
TEST(OptionsList, ReadsPairsUntilTheRulesStop) {
  struct Case {
    const char* commandLine;
    Pairs expected;
  } cases[] = {
      {"options=vsync=1&fullscreen=0", {{"vsync", "1"}, {"fullscreen", "0"}}},
      {"options=a=1 b=2", {{"a", "1"}}},
      {"--multiple options=a=1&b=2 --cheat x", {{"a", "1"}, {"b", "2"}}},
      {"options=gamename=My Game&vsync=1", {{"gamename", "My Game"}, {"vsync", "1"}}},
      {"options=novalue", {}},
      {"options= a=1", {}},
      {"options=a=", {{"a", ""}}},
      {"no options here", {}},
  };
  // Streaming the command line into the failure message shows which case broke.
  for (const Case& c : cases) EXPECT_EQ(ParseOptionsList(c.commandLine), c.expected) << c.commandLine;
}

TEST(WorkingDirectory, QuotedValueIsTakenWholeUnquotedStopsAtBlank) {
  EXPECT_EQ(ParseWorkingDirectory("-wd=\"/tmp/my games/x\" --multiple").value(), "/tmp/my games/x");
  // An unquoted value ends at the first blank, so "b" is not part of the directory.
  EXPECT_EQ(ParseWorkingDirectory("-wd=/tmp/a b").value(), "/tmp/a");
  EXPECT_EQ(ParseWorkingDirectory("x -wd=/tmp/a").value(), "/tmp/a");
  // An unclosed quote is dropped and the rest of the line becomes the value.
  EXPECT_EQ(ParseWorkingDirectory("-wd=\"/unclosed").value(), "/unclosed");
  EXPECT_FALSE(ParseWorkingDirectory("--multiple").has_value());
}

TEST(CheatCode, SkipsOneSeparatorAndStopsAtBlank) {
  EXPECT_EQ(ParseCheatCode("--cheat ABCDEF --multiple").value(), "ABCDEF");
  // Exactly one separator after the switch is skipped, whether it is a blank or '='.
  EXPECT_EQ(ParseCheatCode("--cheat=XY").value(), "XY");
  // A bare switch gives a present but empty value, which is not the same as the switch being
  // absent.
  EXPECT_EQ(ParseCheatCode("--cheat").value(), "");
  EXPECT_FALSE(ParseCheatCode("--multiple").has_value());
}

TEST(HostWindow, ReadsHexAndZeroForGarbage) {
  EXPECT_EQ(ParseHostWindow("-wnd=1a2B").value(), 0x1a2Bu);
  EXPECT_EQ(ParseHostWindow("-wnd=0").value(), 0u);
  // Text that is not hexadecimal reads as 0 rather than as no value, so the result alone cannot
  // tell "-wnd=0" from garbage.
  EXPECT_EQ(ParseHostWindow("-wnd=zz").value(), 0u);
  EXPECT_FALSE(ParseHostWindow("--axtest").has_value());
}

TEST(JoinCommandLine, QuotesValuesWithBlanksSoOptionsReadThemBack) {
  const char* args[] = {"brambly", "-wd=/tmp/with space", "--multiple", "two words"};
  // args[0] is left out of the joined line; the const_cast is needed only because the reader takes
  // char**.
  std::string line = JoinCommandLine(4, const_cast<char**>(args));
  EXPECT_EQ(line, "-wd=\"/tmp/with space\" --multiple \"two words\"");
  EXPECT_EQ(ParseWorkingDirectory(line).value(), "/tmp/with space");
}

}  // namespace

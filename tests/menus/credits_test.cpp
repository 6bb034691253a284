// The credits roll: reading the credits text into columns, the scroll rule
// and its defaults, and how the roll looks.
#include <gtest/gtest.h>

#include "game/menus/credits.h"
#include "game/menus/credits_text.h"
#include "tests/widgets/widget_fixture.h"

namespace {

// Each case reads one text and expects three parallel columns with one entry per input line. A
// line with no "|" goes to the centre, trimmed of spaces, tabs and the carriage return. A line
// with a bar splits at the first bar only: the sides keep their spaces, and later bars stay in the
// right column. A bracketed header becomes a font tag in the colour passed in. Empty text gives no
// lines at all.
TEST(CreditsText, LinesGoToTheirColumnsWithHeadersMarkedUp) {
  struct Case {
    const char* text;
    std::vector<std::string> left, centre, right;
  } cases[] = {
      {"", {}, {}, {}},
      {"  Title \t\r\n", {""}, {"Title"}, {""}},
      {"Art | Ann\nCode|Bo", {"Art ", "Code"}, {"", ""}, {" Ann", "Bo"}},
      {"a|b|c", {"a"}, {""}, {"b|c"}},
      {"[Team]\n\nX", {"", "", ""}, {"<font color='ffd07880'>Team</font>", "", "X"}, {"", "", ""}},
      {"[Lead] | Dee", {"<font color='ffd07880'>Lead</font> "}, {""}, {" Dee"}},
  };
  for (const Case& c : cases) {
    CreditsColumns columns = ReadCreditsText(c.text, 0x80FFD078u);
    EXPECT_EQ(columns.left, c.left) << c.text;
    EXPECT_EQ(columns.centre, c.centre) << c.text;
    EXPECT_EQ(columns.right, c.right) << c.text;
  }
  // Long lines are cut at 1023 characters (before trimming).
  CreditsColumns longLine = ReadCreditsText(std::string(1030, 'x') + "\nnext", 0xFFFFFFFFu);
  // The 1030-character line is cut to 1023, yet "next" is still the second line, so the dropped
  // tail never becomes a line of its own.
  ASSERT_EQ(longLine.Lines(), 2u);
  EXPECT_EQ(longLine.centre[0].size(), 1023u);
  // Padding by 3 appends three empty entries to each column: the two read lines plus three gives
  // the five checked.
  PadCredits(longLine, 3);
  EXPECT_EQ(longLine.left.size(), 5u);
  EXPECT_EQ(longLine.right.size(), 5u);
  // Lines are joined with "<br>", so an empty middle line gives two breaks in a row.
  EXPECT_EQ(CreditsMarkup({"a", "", "b"}), "a<br><br>b");
}

class CreditsTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    RegisterMenuWindowCreators(*script_);
    // A header and two split lines make three lines, the count the RollHeight checks below rely
    // on.
    WriteAsset("credits.txt", "[Cast]\nHeroine | Nell\nLamp | itself\n");
    CopyGameAsset("fonts/default.mvec");
    Reindex();
  }
  TCredits* Roll(const std::string& keys) {
    Run("MakeDialog { Window { name = 'panel', w = 400, h = 240, TCredits { name = 'roll', w = 300, h = 100, " + keys +
        " } } }");
    return Find<TCredits>("roll");
  }
};

TEST_F(CreditsTest, TheRollScrollsByItsFractionOfThePeriodAfterTheIntroPause) {
  TCredits* roll = Roll("file = 'credits.txt', time = 1000, intropause = 200, fontsize = 20");
  ASSERT_NE(roll, nullptr);
  // Three lines and the 100 / 20 = 5 lines that let the text leave the
  // window.
  EXPECT_EQ(roll->RollHeight(), 8 * 20.0f);
  // Each step pairs a time in milliseconds with the scroll expected at that time.
  struct Step {
    int ms;
    float scroll;
  } steps[] = {{0, 0}, {199, 0}, {200, 0}, {700, 80}, {1100, 144}, {1200, 0}, {1450, 40}};
  for (const Step& s : steps) EXPECT_FLOAT_EQ(roll->ScrollAt(s.ms), s.scroll) << s.ms;
}

TEST_F(CreditsTest, NoPeriodMeansNoScrollAndASizeOfZeroMeansSixteen) {
  // A time of 0 turns the scroll off, and a font size of 0 falls back to 16.
  TCredits* roll = Roll("file = 'credits.txt', time = 0, fontsize = 0");
  ASSERT_NE(roll, nullptr);
  EXPECT_EQ(roll->RollHeight(), (3 + 7) * 16.0f);  // 100 / 16 rounded up
  EXPECT_EQ(roll->ScrollAt(5000), 0.0f);
  // A negative time is treated like zero: the roll never moves.
  TCredits* negative = Roll("file = 'credits.txt', time = -5");
  ASSERT_NE(negative, nullptr);
  EXPECT_EQ(negative->ScrollAt(5000), 0.0f);
}

TEST_F(CreditsTest, AMissingFileGivesAnEmptyRollAndALogLine) {
  TCredits* roll = Roll("file = 'nowhere.txt', time = 1000");
  ASSERT_NE(roll, nullptr);
  EXPECT_TRUE(Logged("TCredits 'roll': cannot read the credits file \"nowhere.txt\""));
  // With no lines read, only the 7 lines that let the text leave the 100-pixel window remain, at
  // the default size of 16.
  EXPECT_EQ(roll->RollHeight(), 7 * 16.0f);
}

TEST_F(CreditsTest, ColumnsSitAroundTheCentreWithHeadersInTheirColour) {
  Run("MakeDialog { Window { name = 'panel', w = 320, h = 240, TCredits { name = 'roll', x = 10, y = 20, w = 300, "
      "h = 200, file = 'credits.txt', time = 100000, intropause = 100000, font = 'fonts/default.mvec', "
      "fontsize = 24, columnwidth = 120, columngap = 20, fontcolor = Color(240, 240, 240), "
      "headercolor = Color(255, 200, 60) } } }");
  // Both the time and the intro pause are 100000 ms, so at 50 ms the roll is still inside its
  // pause and the frame shows the text unscrolled.
  Advance(50);
  DrawFrame();
  ExpectGoldenAt("menus/credits", 3);
}

}  // namespace

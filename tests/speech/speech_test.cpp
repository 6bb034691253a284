// Actors' speech on a small scene: the say settings' rules, text and
// bubble placement with its flips, the bubble choice, the talking rules and
// the speech end frame, voice lines, text images and their failures, and the
// pictures all of it draws.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/debug_flags.h"
#include "app/platform.h"
#include "app/settings.h"
#include "gfx/sprite/text_sprite.h"
#include "gfx/texture.h"
#include "res/strings/string_table.h"
#include "tests/speech/speech_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Rectangles compare with ==. RectText formats a rectangle as "left,top,right,bottom" for failure
// messages and string checks.
bool SameRect(const TRect& a, const TRect& b) { return a == b; }

std::string RectText(const TRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// ---- Pure placement ----

TEST(SayPlacement, BoxFollowsAnchorScaleAndFixedScreenCoordinates) {
  TSaySpec s = TSaySpec::NewActor();  // box (−200, −200, 200, −40): 400 × 160
  const TRect screen{0, 0, 800, 600};
  struct Case {
    const char* what;
    int anchor;
    float scale;
    bool fixed;
    TRect expected;
  } cases[] = {
      // Centre x stays on the actor; the reference y is s × top.
      {"top", kAnchorTop, 1, false, {200, 200, 600, 360}},
      {"centre", kAnchorCenter, 1, false, {200, 120, 600, 280}},
      {"bottom", kAnchorBottom, 1, false, {200, 40, 600, 200}},
      // Half scale: the box keeps its size, only its reference moves.
      {"top, half scale", kAnchorTop, 0.5f, false, {200, 300, 600, 460}},
      {"fixed", kAnchorBottom, 0.5f, true, {-200, -200, 200, -40}},
  };
  // For an actor at (400, 400), top keeps the box as its offset: 400 − 200 = 200 down to 400 − 40
  // = 360. Centre raises it by half of its 160 height (120–280), and bottom by all of it (40–200).
  // At half scale the reference is 0.5 × −200 = −100, so the top lands at 300 and the bottom at
  // 300 + 160. A fixed box comes back unmoved.
  for (const Case& c : cases) {
    // s is shared across cases, so anchor and fixed are set anew for each one.
    s.anchor = c.anchor;
    s.fixed = c.fixed;
    TRect r = PlaceSayBox(s, {400, 400}, c.scale, screen);
    EXPECT_TRUE(SameRect(r, c.expected)) << c.what << ": " << RectText(r);
  }
}

TEST(SayPlacement, ClampScreenShiftsTheBoxInsideAtEachEdge) {
  TSaySpec s = TSaySpec::NewActor();
  s.box = {-50, -40, 50, 0};  // 100 × 40, anchored at its top
  s.anchor = kAnchorTop;
  s.clamp = kClampScreen;
  const TRect screen{10, 20, 410, 320};
  struct Case {
    const char* edge;
    TVec2 actor;
    TRect expected;
  } cases[] = {
      {"left", {20, 150}, {10, 110, 110, 150}},
      {"right", {400, 150}, {310, 110, 410, 150}},
      {"top", {200, 30}, {150, 20, 250, 60}},
      {"bottom", {200, 330}, {150, 280, 250, 320}},
      {"corner", {0, 0}, {10, 20, 110, 60}},
      {"inside", {200, 150}, {150, 110, 250, 150}},
  };
  // At (20, 150) the box spans −30..70 and shifts right to the screen's left edge at 10. At (400,
  // 150) it ends at 450 and moves back to 410. At y 30 it spans −10..30 and drops to the top at
  // 20. At y 330 it rises so that it ends at 320. The corner shifts on both axes.
  for (const Case& c : cases) {
    TRect r = PlaceSayBox(s, c.actor, 1, screen);
    EXPECT_TRUE(SameRect(r, c.expected)) << c.edge << ": " << RectText(r);
  }
  // Without the clamp the box leaves the screen.
  s.clamp = kClampNone;
  // −30 = 20 − 50, the unclamped left edge.
  EXPECT_EQ(PlaceSayBox(s, {20, 150}, 1, screen).left, -30);
}

TEST(SayPlacement, BubbleFlipsAsTheBitsAndFacingSay) {
  TSaySpec s = TSaySpec::NewActor();  // mouth in actor (0, −120)
  // Bubble 0: box (80, 47)–(275, 119), mouth (170, 168): o = (−90, −121).
  struct Case {
    const char* what;
    uint32_t bits;
    int facing;
    float actorY;
    bool hflip, vflip;
    TVec2 text;
  } cases[] = {
      {"plain", BUBBLE_SHOW, kDirS, 400, false, false, {310, 159}},
      {"facing west, no auto flip", BUBBLE_SHOW, kDirW, 400, false, false, {310, 159}},
      {"auto flip facing west", BUBBLE_SHOW | BUBBLE_AUTOFLIP, kDirW, 400, true, false, {295, 159}},
      {"auto flip facing south-west", BUBBLE_SHOW | BUBBLE_AUTOFLIP, kDirSW, 400, true, false, {295, 159}},
      {"auto flip facing north-west", BUBBLE_SHOW | BUBBLE_AUTOFLIP, kDirNW, 400, true, false, {295, 159}},
      {"auto flip facing east", BUBBLE_SHOW | BUBBLE_AUTOFLIP, kDirE, 400, false, false, {310, 159}},
      {"forced flip cancels auto flip", BUBBLE_SHOW | BUBBLE_AUTOFLIP | BUBBLE_FORCEFLIP, kDirW, 400, false, false,
       {310, 159}},
      {"forced flip", BUBBLE_SHOW | BUBBLE_FORCEFLIP, kDirS, 400, true, false, {295, 159}},
      // The text would start above row 6: o.y + M.y = −121 + 126 = 5; it
      // hangs below instead: o.y = 121 − 72.
      {"auto vertical flip near the top", BUBBLE_SHOW | BUBBLE_AUTOVFLIP, kDirS, 246, false, true, {310, 175}},
      // o.y + M.y = −121 + 127 = 6: still room.
      {"no vertical flip at row 6", BUBBLE_SHOW | BUBBLE_AUTOVFLIP, kDirS, 247, false, false, {310, 6}},
      {"forced vertical flip", BUBBLE_SHOW | BUBBLE_FORCEVFLIP, kDirS, 400, false, true, {310, 329}},
      {"both flips", BUBBLE_SHOW | BUBBLE_FORCEFLIP | BUBBLE_FORCEVFLIP, kDirS, 400, true, true, {295, 329}},
  };
  // The mouth M is (400, actorY − 120), and plain text is M + o = (310, 159) at actorY 400. A
  // horizontal flip mirrors the box about the mouth: 400 − (275 − 170) = 295. A vertical flip
  // hangs it below: 280 + (168 − 119) = 329. Auto flip acts on the west, south-west and north-west
  // facings only.
  for (const Case& c : cases) {
    // The bits are replaced whole for each case.
    s.bubble = c.bits;
    TBubblePlacement p = PlaceBubble(s, 0, {400, c.actorY}, {1, 1}, c.facing);
    EXPECT_EQ(p.hflip, c.hflip) << c.what;
    EXPECT_EQ(p.vflip, c.vflip) << c.what;
    EXPECT_EQ(p.mouth.x, 400) << c.what;
    EXPECT_EQ(p.mouth.y, c.actorY - 120) << c.what;
    EXPECT_EQ(p.text.x, c.text.x) << c.what;
    EXPECT_EQ(p.text.y, c.text.y) << c.what;
  }
  // The mouth follows the actor's scale on both axes.
  s.bubble = BUBBLE_SHOW;
  s.mouthInActor = {10, -100};
  // The mouth is (400 + 2 × 10, 400 + 0.5 × −100) = (420, 350).
  TBubblePlacement p = PlaceBubble(s, 1, {400, 400}, {2, 0.5f}, kDirS);
  EXPECT_EQ(p.mouth.x, 420);
  EXPECT_EQ(p.mouth.y, 350);
  // Bubble 1: box (35, 27), mouth (170, 180).
  EXPECT_EQ(p.text.x, 420 - 135);
  EXPECT_EQ(p.text.y, 350 - 153);
}

TEST(SayPlacement, OutlineMarkupAndTextFlags) {
  // Components are scaled by 255 and truncated, so 0.5 gives 127, which is 7f.
  EXPECT_EQ(OutlinePrefix({1, 0.5f, 0, 1}, 2), "<outline color=\"ff7f00\" size='2'\\>");
  EXPECT_EQ(OutlinePrefix({0, 0, 0, 1}, 4), "<outline color=\"000000\" size='4'\\>");
  TSaySpec s = TSaySpec::Base();
  struct Case {
    int flags, anchor, halign, expected;
  } cases[] = {
      {0, kAnchorTop, kSayLeft, 0},
      {0xC | 0x3, kAnchorTop, kSayLeft, 0},
      {0, kAnchorCenter, kSayCenter, 5},
      {0, kAnchorBottom, kSayRight, 10},
      {0x10, kAnchorBottom, kSayRight, 0x1A},  // other bits stay
  };
  // The low four bits come from anchor and halign: top/left gives 0, centre/centre 5, bottom/right
  // 10. Bits already set inside 0xF are dropped (0xF becomes 0); bits above pass through (0x10
  // becomes 0x1A).
  for (const Case& c : cases) {
    s.flags = c.flags;
    s.anchor = c.anchor;
    s.halign = c.halign;
    EXPECT_EQ(SayTextFlags(s), c.expected) << c.flags << " " << c.anchor << " " << c.halign;
  }
}

// ---- The say settings through scripts ----

TEST_F(SpeechFixture, SaySpecReadsOnlyThePresentKeys) {
  // The NewActor values, kept to show that untouched keys keep them.
  const TSaySpec fresh = TSaySpec::NewActor();
  EXPECT_EQ(girl_->saySpec.font, "fonts/arial.mvec");
  EXPECT_EQ(girl_->saySpec.bubble, uint32_t(BUBBLE_SHOW));

  // Only "halign" changes.
  ASSERT_EQ(RunScene("scene.girl:ModifySaySpec({ halign = HALIGN.RIGHT })"), "");
  TSaySpec& s = girl_->saySpec;
  EXPECT_EQ(s.halign, kSayRight);
  EXPECT_TRUE(s.box == fresh.box);
  EXPECT_EQ(s.flags, fresh.flags);
  EXPECT_EQ(s.anchor, fresh.anchor);
  EXPECT_EQ(s.bubbles[1].file, fresh.bubbles[1].file);

  // "x" moves the box keeping its size; "w" then resizes it; "box" wins.
  ASSERT_EQ(RunScene("scene.girl:ModifySaySpec({ x = 10 })"), "");
  EXPECT_EQ(RectText(s.box), "10,-200,410,-40");
  ASSERT_EQ(RunScene("scene.girl:ModifySaySpec({ w = 50, h = 20 })"), "");
  // w and h measure from the current left and top: 10 + 50 = 60 and −200 + 20 = −180.
  EXPECT_EQ(RectText(s.box), "10,-200,60,-180");
  ASSERT_EQ(RunScene("scene.girl:ModifySaySpec({ x = 1, box = { x = 5, y = 6, w = 7, h = 8 } })"), "");
  // box takes x, y, w, h, so 5 + 7 = 12 and 6 + 8 = 14; the x = 1 in the same table has no effect.
  EXPECT_EQ(RectText(s.box), "5,6,12,14");

  // One part of a bubble description; the rest stays.
  ASSERT_EQ(RunScene("scene.girl:ModifySaySpec({ bubble_1 = { bubble_mouth = { x = 1, y = 2 } } })"), "");
  EXPECT_EQ(s.bubbles[1].mouth.x, 1);
  EXPECT_EQ(s.bubbles[1].file, "quest/shared/bubble_a");
  // Bubble 1's box stays 265 × 88.
  EXPECT_EQ(RectText(s.bubbles[1].box), "35,27,300,115");

  // "bubble" as a boolean, a number and neither.
  ASSERT_EQ(RunScene("scene.girl:ModifySaySpec({ bubble = 6 })"), "");
  EXPECT_EQ(s.bubble, 6u);
  ASSERT_EQ(RunScene("scene.girl:ModifySaySpec({ bubble = true })"), "");
  // true reads as 1; a string reads as 0 and logs one line.
  EXPECT_EQ(s.bubble, 1u);
  ASSERT_EQ(RunScene("scene.girl:ModifySaySpec({ bubble = 'yes' })"), "");
  EXPECT_EQ(s.bubble, 0u);
  EXPECT_EQ(CountLogged("bubble field was neither boolean or number"), 1);

  // Colours: missing components read 0.
  ASSERT_EQ(RunScene("scene.girl:ModifySaySpec({ color = { r = 1 } })"), "");
  EXPECT_EQ(s.color.r, 1);
  EXPECT_EQ(s.color.g, 0);
  EXPECT_EQ(s.color.a, 0);

  // SetSaySpec starts from the base values, not from the actor's.
  ASSERT_EQ(RunScene("scene.girl:SetSaySpec({ lineheight = 30 })"), "");
  // Base leaves font, bubble bits and box empty, but keeps the bubble pictures, the mouth at −120
  // and the centre anchor.
  EXPECT_EQ(s.lineHeight, 30);
  EXPECT_EQ(s.font, "");
  EXPECT_EQ(s.bubble, 0u);
  EXPECT_EQ(RectText(s.box), "0,0,0,0");
  EXPECT_EQ(s.bubbles[0].file, "quest/shared/bubble_a_small");
  EXPECT_EQ(s.mouthInActor.y, -120);
  EXPECT_EQ(s.anchor, kAnchorCenter);
}

TEST_F(SpeechFixture, HostileSaySpecValuesNeverReachTheRenderer) {
  // NaN, infinities, huge and wrongly typed values everywhere.
  ASSERT_EQ(RunScene(R"(
    local nan, inf = 0/0, 1/0
    scene.girl:ModifySaySpec({
      color = { r = nan, g = inf, b = -inf, a = nan }, outline_color = { r = nan }, outline_size = 1e12,
      mouth_in_actor = { x = nan, y = -inf }, angle = nan, lineheight = 1e30, flags = nan,
      x = 1e300, y = -1e300, w = inf, h = nan, anchor = nan, halign = 'left',
      bubble = BUBBLE.BUBBLE_SHOW + BUBBLE.BUBBLE_AUTOVFLIP,
      bubble_0 = { bubble_box = { x = nan, w = 1e40 }, bubble_mouth = { x = inf } },
    })
    scene.girl:SayRaw("Hostile", 5)
    scene.lamp:ModifySaySpec({ bubble = false, box = { x = -1e300, w = 1e300 }, clamp = CLAMP.CLAMP_SCREEN })
    scene.lamp:SayRaw("Also hostile", 5)
  )"),
            "");
  // Each actor must still get a text sprite. Every colour, mouth and angle value must be finite,
  // both sprites' 3 × 3 matrices finite, the outline at most 64, and the text width finite and at
  // most 4096. The girl's auto vertical flip and the lamp's screen clamp put the hostile values
  // through placement.
  for (tGirl* a : {girl_, lamp_}) {
    ASSERT_TRUE(a->speech.text) << a->name;
    const TSaySpec& s = a->saySpec;
    for (float v : {s.color.r, s.color.g, s.color.b, s.color.a, s.outlineColor.r, s.mouthInActor.x,
                    s.mouthInActor.y, s.angle}) {
      EXPECT_TRUE(std::isfinite(v)) << a->name;
    }
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(std::isfinite(a->speech.text->Params().matrix.m[k][j])) << a->name;
        if (a->speech.bubble) EXPECT_TRUE(std::isfinite(a->speech.bubble->Params().matrix.m[k][j])) << a->name;
      }
    EXPECT_LE(s.outlineSize, 64) << a->name;
    EXPECT_TRUE(std::isfinite(a->speech.text->Width()));
    EXPECT_LE(a->speech.text->Width(), 4096);
  }
  DrawScene();
  // With a duration of 5, six updates go past it, so the text is gone.
  Steps(6);
  EXPECT_FALSE(girl_->speech.text);
}

// ---- Speaking ----

TEST_F(SpeechFixture, TalkingRulesAndTheSpeechEndFrame) {
  // "..." shows the bubble for 60 updates without the talk animation.
  ASSERT_EQ(RunScene("scene.girl:SayRaw('...', 60)"), "");
  ASSERT_TRUE(girl_->speech.text);
  EXPECT_TRUE(girl_->speech.bubble);
  EXPECT_FALSE(girl_->flags & AFLAG_TALKING);
  // A duration counts updates: after 59 of 60 the text remains, and the 60th removes it.
  Steps(59);
  EXPECT_TRUE(girl_->speech.text);
  Steps(1);
  EXPECT_FALSE(girl_->speech.text);
  EXPECT_FALSE(girl_->speech.bubble);

  struct Case {
    const char* call;
    bool talking;
  } cases[] = {
      {"SayRaw('Hello', 10)", true},
      {"SayRaw('\xE2\x80\xA6', 10)", false},  // the single-character ellipsis
      {"SayRawBG('Hello', 10)", false},
      {"SayRawEx('Hello', 10, false)", true},
      {"SayRawEx('Hello', 10, true)", false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RunScene(std::string("scene.girl:") + c.call), "") << c.call;
    EXPECT_EQ((girl_->flags & AFLAG_TALKING) != 0, c.talking) << c.call;
    // Background is expected exactly for SayRawBG and for SayRawEx with true.
    EXPECT_EQ(girl_->speech.background, std::string(c.call).find("BG") != std::string::npos ||
                                            std::string(c.call).find("true") != std::string::npos)
        << c.call;
  }

  // Duration 0 and −1 keep the text until it is replaced.
  for (const char* duration : {"0", "-1"}) {
    ASSERT_EQ(RunScene(std::string("scene.girl:SayRaw('Stay', ") + duration + ")"), "");
    // 500 updates is 8 seconds of game time at 16 ms.
    Steps(500);
    ASSERT_TRUE(girl_->speech.text) << duration;
    EXPECT_TRUE(girl_->flags & AFLAG_TALKING) << duration;
  }
  // StopMouth ends the talking, the text stays.
  ASSERT_EQ(RunScene("scene.girl:StopMouth()"), "");
  EXPECT_FALSE(girl_->flags & AFLAG_TALKING);
  EXPECT_TRUE(girl_->speech.text);
  // A new line replaces the old sprites.
  std::shared_ptr<TTextSprite> old = girl_->speech.text;
  ASSERT_EQ(RunScene("scene.girl:SayRaw('Next', 0)"), "");
  EXPECT_NE(girl_->speech.text, old);
  // The replaced sprite is detached from the scene graph.
  EXPECT_EQ(old->GetParent(), nullptr);
  // An empty Say ends the speech and clears an emotion that is not lasting;
  // a lasting one stays.
  ASSERT_EQ(RunScene("scene.girl:SetEmotion('happy'); scene.girl:Say('', 0)"), "");
  EXPECT_FALSE(girl_->speech.text);
  EXPECT_FALSE(girl_->flags & AFLAG_TALKING);
  EXPECT_EQ(girl_->emotion, "");
  ASSERT_EQ(RunScene("scene.girl:SetEmotion('sad'); scene.girl:LastingEmotion(); scene.girl:SayRaw('x', 0);"
                     "scene.girl:Say('', 0)"),
            "");
  EXPECT_EQ(girl_->emotion, "sad");
}

TEST_F(SpeechFixture, SayLooksTheLineUpInTheScenesStringsAndPlaysItsVoiceUnlessNoVox) {
  // A one-row spreadsheet table. The C++ "\\n" puts a backslash and an n into the file, which the
  // table turns into a newline.
  WriteAsset("quest/room/strings_room.xml",
             "<Workbook><Worksheet><Table>\n<Row><Cell><Data ss:Type=\"String\">GIRL_HELLO</Data></Cell>"
             "<Cell><Data ss:Type=\"String\">Hello\\nthere</Data></Cell></Row>\n</Table></Worksheet></Workbook>\n");
  // Reindex, then reload, so the scene reads the new table; the actors are looked up again after
  // the reload.
  Reindex();
  ASSERT_TRUE(scene_->LoadSceneByName("room"));
  girl_ = scene_->FindActor("girl");
  ASSERT_NE(girl_, nullptr);
  ASSERT_EQ(RunScene("scene.girl:Say('GIRL_HELLO', 30)"), "");
  ASSERT_TRUE(girl_->speech.text);
  EXPECT_EQ(girl_->speech.text->GetText(), "Hello\nthere");
  // With AFLAG_NO_VOX this Say plays no voice, which is why the expected calls hold only the other
  // two.
  ASSERT_EQ(RunScene("scene.girl:AddFlag(AFLAG.AFLAG_NO_VOX); scene.girl:Say('GIRL_HELLO', 30)"), "");
  // A missing line is the table's placeholder; a scene's table never
  // reports missing labels.
  ASSERT_EQ(RunScene("scene.girl:ClearFlag(AFLAG.AFLAG_NO_VOX); scene.girl:Say('NO_SUCH_LINE', 30)"), "");
  EXPECT_EQ(girl_->speech.text->GetText(), "#####");
  EXPECT_FALSE(Logged("Missing string for label"));
  EXPECT_EQ(channels_.calls,
            (std::vector<std::string>{"PlayVox(GIRL_HELLO|Hello\nthere)", "PlayVox(NO_SUCH_LINE|#####)"}));
}

TEST_F(SpeechFixture, TheFirstBubbleThatHoldsTheTextIsChosen) {
  struct Case {
    const char* what;
    std::string text;
    int bubble;
  } cases[] = {
      {"short", "Hi!", 0},
      // Four lines: higher than bubble 0's box (72), within bubble 1's (88).
      {"four lines", "One<br>Two<br>Three<br>Four", 1},
      {"fits neither", "1<br>2<br>3<br>4<br>5<br>6<br>7<br>8", 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RunScene("scene.girl:SayRaw('" + c.text + "', 0)"), "") << c.what;
    EXPECT_EQ(girl_->speech.bubbleIndex, c.bubble) << c.what;
    const TBubbleSpec& b = girl_->saySpec.bubbles[c.bubble];
    // The text sprite takes its bubble's box size: bubble 0 is 195 × 72 and bubble 1 is 265 × 88.
    // Text that fits neither falls back to bubble 0.
    EXPECT_EQ(girl_->speech.text->Width(), float(b.box.right - b.box.left)) << c.what;
    EXPECT_EQ(girl_->speech.text->Height(), float(b.box.bottom - b.box.top)) << c.what;
  }
  // A bubble without a picture is passed over.
  ASSERT_EQ(RunScene("scene.girl:ModifySaySpec({ bubble_0 = { bubble_file = '' } })"), "");
  ASSERT_EQ(RunScene("scene.girl:SayRaw('Hi!', 0)"), "");
  EXPECT_EQ(girl_->speech.bubbleIndex, 1);
}

TEST_F(SpeechFixture, ABubbleThatDoesNotLoadLeavesTheTextWhereTheBubbleWouldPutIt) {
  ASSERT_EQ(RunScene("scene.girl:ModifySaySpec({ bubble_0 = { bubble_file = 'quest/shared/no_such_bubble' } })"), "");
  ASSERT_EQ(RunScene("scene.girl:SayRaw('Hi!', 0)"), "");
  ASSERT_TRUE(girl_->speech.bubble);
  // The bubble sprite exists but has nothing to draw.
  EXPECT_EQ(girl_->speech.bubble->GetDrawable(), nullptr);
  EXPECT_TRUE(Logged("bubble picture quest/shared/no_such_bubble did not load"));
  // Text box at M + o: (150, 300 − 120) + (−90, −121).
  EXPECT_EQ(girl_->speech.textPos.x, 60);
  EXPECT_EQ(girl_->speech.textPos.y, 59);
  DrawScene();
  // The bubble 0 box, 195 × 72 from (60, 59); white text counts within tolerance 40.
  EXPECT_TRUE(AnyPixel({60, 59, 255, 131}, 0xFFFFFF, 40)) << "the text is drawn";
}

TEST_F(SpeechFixture, TextOnTheActorGoesWithTheActorAndItsDepth) {
  ASSERT_EQ(RunScene("scene:SetCameraPosition({ x = 10, y = 5 }); scene.girl:AddFlag(AFLAG.AFLAG_TEXT_ON_ACTOR);"
                     "scene.girl:SetDepthValue(321); scene.girl:SayRaw('On me', 0); scene.lamp:SayRaw('Above', 0)"),
            "");
  ASSERT_TRUE(girl_->speech.text);
  EXPECT_EQ(girl_->speech.text->GetParent(), scene_->WorldLayer());
  // The layer is the actor's depth value, and the bubble shares it.
  EXPECT_EQ(girl_->speech.text->GetLayer(), 321);
  EXPECT_EQ(girl_->speech.bubble->GetLayer(), 321);
  // In the world layer the text stands at its screen place plus the camera.
  TVec2 camera = scene_->Camera();
  TVec2 at = girl_->speech.text->GetPosition(), origin = girl_->speech.text->TextOrigin();
  EXPECT_EQ(at.x, girl_->speech.textPos.x + origin.x + camera.x);
  EXPECT_EQ(at.y, girl_->speech.textPos.y + origin.y + camera.y);
  ASSERT_EQ(RunScene("scene.girl:SetDepthValue(400)"), "");
  // One update carries the new depth to the text sprite's layer.
  Steps(1);
  EXPECT_EQ(girl_->speech.text->GetLayer(), 400);
  // Without the flag the text sits in the screen layer above every actor.
  EXPECT_EQ(lamp_->speech.text->GetParent(), scene_->ScreenLayer());
  EXPECT_EQ(lamp_->speech.text->GetLayer(), 1999);
  EXPECT_EQ(lamp_->speech.bubble->GetLayer(), 1999);
}

// ---- Text images ----

TEST_F(SpeechFixture, TextToImageRendersTheLineAndRefusesBadRequests) {
  // No text yet: refused, nothing made.
  ASSERT_EQ(RunScene("scene.girl:TextToImage(4, 4)"), "");
  // Exactly one log line, and no image is built.
  EXPECT_EQ(CountLogged("TextToImage: there is no text to render"), 1);
  EXPECT_FALSE(girl_->speech.hasTextImage);

  ASSERT_EQ(RunScene("scene.girl:ModifySaySpec({ bubble = 0, color = { r = 1, g = 1, b = 0, a = 1 } });"
                     "scene.girl:SayRaw('Text image', 0); scene.girl:TextToImage(10, 6)"),
            "");
  ASSERT_TRUE(girl_->speech.hasTextImage);
  std::shared_ptr<TTexture> image = girl_->speech.renderedTexture;
  ASSERT_TRUE(image);
  EXPECT_EQ(girl_->stillImage, girl_->speech.renderedText);
  EXPECT_EQ(girl_->textImageSize[0], 10);
  EXPECT_EQ(girl_->textImageSize[1], 6);
  float tw, th;
  girl_->speech.text->TextBox().GetTextExtent(tw, th);
  // Each side of the image is the ceiling of the text extent plus that axis's padding, 10 and 6
  // here.
  EXPECT_EQ(image->GetWidth(), unsigned(std::ceil(tw)) + 10);
  EXPECT_EQ(image->GetHeight(), unsigned(std::ceil(th)) + 6);

  // Each bad request: one line, the image kept.
  struct Case {
    const char* call;
    const char* line;
  } cases[] = {
      {"TextToImage(-1, 0)", "the padding cannot be negative"},
      {"TextToImage(0, -5)", "the padding cannot be negative"},
      {"TextToImage(2000, 0)", "is not possible (1 to 1024 on a side)"},
      {"TextToImage(0, 2147483647)", "is not possible (1 to 1024 on a side)"},
  };
  for (const Case& c : cases) {
    // The log is cleared so each case counts only its own lines; exactly one line is expected.
    log_.clear();
    ASSERT_EQ(RunScene(std::string("scene.girl:") + c.call), "") << c.call;
    EXPECT_EQ(CountLogged(c.line), 1) << c.call;
    EXPECT_EQ(log_.size(), 1u) << c.call;
    EXPECT_EQ(girl_->speech.renderedTexture, image) << c.call;
    EXPECT_EQ(girl_->stillImage, girl_->speech.renderedText) << c.call;
    EXPECT_EQ(girl_->textImageSize[0], 10) << c.call;
  }

  // The picture: the line in yellow on a clear background, the actor's
  // still image standing at its position.
  ASSERT_EQ(RunScene("scene.girl:StopMouth()"), "");
  // Stopping the mouth and hiding the live text leaves only the rendered image for the golden.
  girl_->speech.text->SetVisible(false);
  DrawScene();
  ExpectGoldenAt("speech/text_image", 24);
}

TEST_F(SpeechFixture, TextImagesAreRenderedAgainAfterTheDeviceLostThem) {
  ASSERT_EQ(RunScene("scene.girl:SayRaw('Again', 0); scene.girl:TextToImage(2, 2)"), "");
  std::shared_ptr<TTexture> first = girl_->speech.renderedTexture;
  ASSERT_TRUE(first);
  log_.clear();
  // The girl gets a fresh texture of the same width. The log lists each actor's flags, and the
  // lamp has none.
  ReloadSpeechTextImages();
  EXPECT_TRUE(Logged("tGirl[girl]::ReloadTextures() m_bTextImage 1 m_sprRenderedText 1 m_sprText 1"));
  EXPECT_TRUE(Logged("tGirl[lamp]::ReloadTextures() m_bTextImage 0 m_sprRenderedText 0 m_sprText 0"));
  ASSERT_TRUE(girl_->speech.renderedTexture);
  EXPECT_NE(girl_->speech.renderedTexture, first);
  EXPECT_EQ(girl_->stillImage, girl_->speech.renderedText);
  EXPECT_EQ(girl_->speech.renderedTexture->GetWidth(), first->GetWidth());
}

TEST_F(SpeechFixture, ATextImageIsAStillImageLikeAnyOther) {
  // A polygon set after the text image (and one set before) reaches it.
  ASSERT_EQ(RunScene("scene.girl:SayRaw('Stretched', 0); scene.girl:TextToImage(2, 2);"
                     "scene.girl:SetPolygon({ x = 0, y = 0 }, { x = 80, y = 0 }, { x = 80, y = 30 }, { x = 0, y = 30 });"
                     "scene.lamp:SetPolygon({ x = 0, y = 0 }, { x = 60, y = 0 }, { x = 60, y = 20 }, { x = 0, y = 20 });"
                     "scene.lamp:SayRaw('Also', 0); scene.lamp:TextToImage(0, 0)"),
            "");
  // Both still images are the rendered text, whether the polygon was set after it (girl) or before
  // it (lamp).
  EXPECT_EQ(girl_->stillImage, girl_->speech.renderedText);
  EXPECT_EQ(lamp_->stillImage, lamp_->speech.renderedText);
  DrawScene();
  EXPECT_TRUE(girl_->HasGraphics());
}

TEST_F(SpeechFixture, AltTextToImageTakesAFreeTargetOfTheSameSize) {
  ASSERT_EQ(RunScene("scene.girl:SayRaw('Same', 0); scene.girl:TextToImage(4, 4); scene.girl:AltTextToImage()"), "");
  EXPECT_EQ(CountLogged("Matched existing target texture"), 0) << "the first target is made";
  std::shared_ptr<TTexture> made = girl_->speech.renderedTexture;
  // The weak pointer lets the test check identity later without keeping the texture alive itself;
  // after made.reset() only the scene's references remain.
  std::weak_ptr<TTexture> watch = made;
  made.reset();
  // The next line frees the image; the same size finds its target again.
  ASSERT_EQ(RunScene("scene.girl:SayRaw('Same', 0); scene.girl:AltTextToImage()"), "");
  EXPECT_EQ(CountLogged("Matched existing target texture of"), 1);
  // The matched target is the very texture made before.
  EXPECT_EQ(girl_->speech.renderedTexture, watch.lock());
}

// ---- Pictures ----

TEST_F(SpeechFixture, GoldenBothBubblesAndATextTooLargeForBoth) {
  ASSERT_EQ(RunScene("scene.girl:SayRaw('Hello there!', 0);"
                     "scene.lamp:SayRaw('A longer answer<br>on four lines<br>in the large<br>bubble', 0)"),
            "");
  // "Hello there!" fits bubble 0; the lamp's four lines need bubble 1.
  EXPECT_EQ(girl_->speech.bubbleIndex, 0);
  EXPECT_EQ(lamp_->speech.bubbleIndex, 1);
  DrawScene();
  ExpectGoldenAt("speech/both_bubbles", 24);

  // An empty SayRaw clears the lamp. Six lines fit neither bubble and fall back to bubble 0.
  ASSERT_EQ(RunScene("scene.lamp:SayRaw('', 0); scene.girl:SayRaw('1<br>2<br>3<br>4<br>5<br>6', 0)"), "");
  EXPECT_EQ(girl_->speech.bubbleIndex, 0);
  DrawScene();
  ExpectGoldenAt("speech/too_large", 24);
}

TEST_F(SpeechFixture, GoldenFlipsMirroredAndHangingBelowNearTheTop) {
  // The girl faces west with auto flip: mirrored about the mouth. The lamp
  // stands near the top with auto vertical flip: its bubble hangs below.
  ASSERT_EQ(RunScene(R"(
    scene.girl:FaceNow(DIR.W)
    scene.girl:ModifySaySpec({ bubble = BUBBLE.BUBBLE_SHOW + BUBBLE.BUBBLE_AUTOFLIP })
    scene.girl:SayRaw('Mirrored', 0)
    scene.lamp:JumpToPoint({ x = 330, y = 150 })
    scene.lamp:ModifySaySpec({ bubble = BUBBLE.BUBBLE_SHOW + BUBBLE.BUBBLE_AUTOVFLIP, mouth_in_actor = { x = 0, y = -60 } })
    scene.lamp:SayRaw('Hanging below', 0)
  )"),
            "");
  // The flip flags are read after one update.
  Steps(1);
  EXPECT_TRUE(girl_->speech.hflip);
  EXPECT_FALSE(girl_->speech.vflip);
  // The lamp's mouth is at 150 − 60 = 90. Bubble 0's text would start at 90 − 121 = −31, above row
  // 6, so the bubble hangs below.
  EXPECT_TRUE(lamp_->speech.vflip);
  EXPECT_FALSE(lamp_->speech.hflip);
  DrawScene();
  ExpectGoldenAt("speech/flips", 24);
}

TEST_F(SpeechFixture, GoldenClampScreenAtEachEdgeAndOutlineSizes) {
  // Four actors without bubbles pushed past each edge, clamped inside; two
  // outlined lines, sizes 2 and 4.
  ASSERT_EQ(RunScene(R"(
    local function speaker(name, x, y)
      local a = scene:Spawn({ name = name })
      a:JumpToPoint({ x = x, y = y })
      a:ModifySaySpec({ bubble = 0, box = { x = -60, y = -20, w = 120, h = 40 }, clamp = CLAMP.CLAMP_SCREEN,
                        color = { r = 1, g = 0.8, b = 0.3, a = 1 } })
      return a
    end
    speaker('west', -30, 180):SayRaw('West', 0)
    speaker('east', 500, 180):SayRaw('East', 0)
    speaker('north', 240, -50):SayRaw('North', 0)
    speaker('south', 240, 400):SayRaw('South', 0)
    for i, size in ipairs({ 2, 4 }) do
      local a = scene:Spawn({ name = 'outline' .. size })
      a:JumpToPoint({ x = 240, y = 100 + 70 * i })
      a:ModifySaySpec({ bubble = 0, box = { x = -100, y = -25, w = 200, h = 50 }, lineheight = 28,
                        outline_size = size, outline_color = { r = 0.1, g = 0.2, b = 0.9, a = 1 } })
      a:SayRaw('Outline ' .. size, 0)
    end
    scene.girl:Expire()
    scene.lamp:Expire()
  )"),
            "");
  Steps(1);
  tGirl* west = scene_->FindActor("west");
  ASSERT_NE(west, nullptr);
  // Each box is 120 wide around its speaker. West spans −30 − 60 = −90 and is clamped to 0. East
  // ends at 500 + 60 = 560 and moves to 480 − 120 = 360. North and south are pushed to 0 and to
  // 360 − 40 = 320.
  EXPECT_EQ(west->speech.textPos.x, 0);
  EXPECT_EQ(scene_->FindActor("east")->speech.textPos.x, 360);
  EXPECT_EQ(scene_->FindActor("north")->speech.textPos.y, 0);
  EXPECT_EQ(scene_->FindActor("south")->speech.textPos.y, 320);
  // The outline colour (0.1, 0.2, 0.9) × 255, truncated, gives 19 33 e5. rfind at position 0
  // checks that the markup is a prefix.
  EXPECT_EQ(scene_->FindActor("outline4")->speech.text->GetText().rfind("<outline color=\"1933e5\" size='4'\\>", 0),
            0u);
  DrawScene();
  ExpectGoldenAt("speech/clamp_and_outlines", 24);
}

TEST_F(SpeechFixture, CheatModeDrawsTheTextBoxAndMouthLineUnderFlagV) {
  ASSERT_EQ(RunScene("scene.girl:SayRaw('Debug', 0);"
                     "scene.lamp:ModifySaySpec({ bubble = 0 }); scene.lamp:SayRaw('Box', 0)"),
            "");
  const TRect& box = girl_->speech.textBox;
  // A one-pixel strip along the top edge of the girl's text box.
  TRect edge{box.left, box.top, box.right, box.top + 1};
  DrawScene();
  EXPECT_FALSE(AnyPixel(edge, 0xFF00FF, 8));
  SetSetting("cheatmode", "1");
  SetDebugFlag('v', 1);
  DrawScene();
  // Both settings are restored straight after the draw; the pixels stay in the back buffer for the
  // checks below.
  SetDebugFlag('v', 0);
  SetSetting("cheatmode", "0");
  EXPECT_TRUE(AnyPixel(edge, 0xFF00FF, 8)) << "the magenta outline";
  // The line from the girl's feet (150, 300) up to her mouth (150, 180).
  EXPECT_TRUE(AnyPixel({149, 240, 152, 241}, 0xFF00FF, 8));
  // The lamp has no bubble: a translucent box over its text area.
  const TRect& lampBox = lamp_->speech.textBox;
  // (Right of the girl's bubble, which covers the box's left end.)
  ASSERT_EQ(RectText(lampBox), "160,20,560,180");
  // Inside the lamp's box, right of the girl's bubble.
  TRect inside{400, 30, 404, 34};
  // The translucent box over what lies beneath gives this blend, not pure magenta.
  EXPECT_TRUE(AnyPixel(inside, 0x832A83, 12));
}

}  // namespace

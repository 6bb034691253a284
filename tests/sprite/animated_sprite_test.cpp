// Animated sprites: frames, plays driven by the virtual clock through the
// task list, the animation library and its failure paths.
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/settings.h"
#include "gfx/animated_texture.h"
#include "gfx/sprite/animated_sprite.h"
#include "script/lang/lua.h"
#include "sprite_fixture.h"

namespace {

class AnimatedSpriteTest : public SpriteFixture {
 protected:
  void SetUp() override {
    SpriteFixture::SetUp();
    OpenDisplay(64, 48);
  }
  // A sprite playing "anims/<name>" (made with WriteAnimation).
  std::shared_ptr<TAnimatedSprite> Load(const std::string& name) {
    auto s = std::make_shared<TAnimatedSprite>();
    s->SetAnimation(TAnimatedTexture::Get("anims/" + name));
    return s;
  }
  // Frames seen at each of `steps` ticks `ms` apart, starting now.
  std::vector<int> FramesOver(TAnimatedSprite& s, int steps, int ms) {
    std::vector<int> seen{s.GetCurrentFrame()};
    for (int i = 1; i < steps; ++i) {
      Advance(ms);
      seen.push_back(s.GetCurrentFrame());
    }
    return seen;
  }
  // A number global of the sprite's script host.
  double Global(TAnimatedSprite& s, const char* name) {
    lua_State* L = s.ScriptState();
    lua_getglobal(L, name);
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }
};

TEST_F(AnimatedSpriteTest, DefaultScriptShowsEachFrameFor60ms) {
  WriteAnimation("four", 4);
  auto s = Load("four");
  ASSERT_TRUE(s->GetAnimation());
  s->SetCurrentFrame(3);
  s->Play("DoAnim");
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_EQ(s->GetCurrentFrame(), 0);
  // Ticks every 20 ms: each frame is held for three ticks.
  EXPECT_EQ(FramesOver(*s, 12, 20), (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}));
  EXPECT_TRUE(s->IsPlaying());
  Advance(20);  // 240 ms: the script returns after the last frame's delay
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(s->GetCurrentFrame(), 3);
  Advance(1000);
  EXPECT_EQ(s->GetCurrentFrame(), 3);
  // The frame shown is the sprite's: drawn at (30, 20) in its colour.
  s->SetPosition(30, 20);
  s->SetCurrentFrame(1);
  Frame([&] { s->Draw(TDrawParams()); });
  EXPECT_EQ(Rgb(30, 20), FrameColor(1) & 0xFFFFFF);
}

TEST_F(AnimatedSpriteTest, LibraryFunctionsStepFramesAndAlpha) {
  struct Case {
    const char* body;
    std::vector<int> frames;  // at 0, 10, 20 ... ms
    float alpha;
  } cases[] = {
      {"delay(10); frames{3,1}", {2, 0}, 1.0f},
      {"delay(10); fadeout(4); frames{1,2,3,4}", {0, 1, 2, 3}, 0.0f},
      {"delay(10); setAlpha(0); fadein(2); frames{4,3,2}", {3, 2, 1}, 1.0f},
      {"delay(10); loop(2, {2,3})", {1, 2, 1, 2}, 1.0f},
      {"SetCurrentFrame(2); pause(30); SetCurrentFrame(0)", {2, 2, 2, 0}, 1.0f},
      {"delay(20); SetCurrentFrame(1); showFrame(); SetCurrentFrame(3)", {1, 1, 3}, 1.0f},
  };
  for (const Case& c : cases) {
    WriteAnimation("lib", 4, std::string("function DoAnim() ") + c.body + " end");
    auto s = Load("lib");
    ASSERT_TRUE(s->GetAnimation());
    s->Play("DoAnim");
    EXPECT_EQ(FramesOver(*s, int(c.frames.size()), 10), c.frames) << c.body;
    Advance(50);
    EXPECT_FALSE(s->IsPlaying()) << c.body;
    EXPECT_NEAR(s->GetAlpha(), c.alpha, 1e-5) << c.body;
    // Each description is cached by name: drop it so the next one loads.
    s.reset();
  }
}

TEST_F(AnimatedSpriteTest, FadeoutReachesZeroWithTheFourthFrame) {
  WriteAnimation("fade", 4, "function DoAnim() delay(10); fadeout(4); frames{1,2,3,4}; SetLayer(7) end");
  auto s = Load("fade");
  s->Play("DoAnim");
  std::vector<float> alphas{s->GetAlpha()};
  for (int i = 0; i < 3; ++i) {
    Advance(10);
    alphas.push_back(s->GetAlpha());
  }
  EXPECT_EQ(alphas, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f}));
  EXPECT_EQ(Global(*s, "alphadelta"), 0.0);
  EXPECT_EQ(Global(*s, "alphacount"), 0.0);
  EXPECT_EQ(Global(*s, "count"), 4.0);
  EXPECT_EQ(s->GetLayer(), 0);
  Advance(10);
  EXPECT_EQ(s->GetLayer(), 7);
}

TEST_F(AnimatedSpriteTest, WaitWithoutTimeWaitsForPauseFalse) {
  WriteAnimation("wait", 3, "function DoAnim() SetCurrentFrame(1); WaitLuaNextFrame(); SetCurrentFrame(2) end");
  auto parent = std::make_shared<TAnimatedSprite>();
  auto s = Load("wait");
  parent->AddChild(s);
  s->Play("DoAnim");
  Advance(1000);
  EXPECT_EQ(s->GetCurrentFrame(), 1);
  EXPECT_TRUE(parent->IsPlaying());     // through its child
  EXPECT_FALSE(parent->IsPlaying(0));  // not by itself
  parent->Pause(false, 0);             // depth 0: the child is not reached
  Advance(10);
  EXPECT_EQ(s->GetCurrentFrame(), 1);
  parent->Pause(false, 1);  // runs again 1 ms from now
  Advance(1);
  EXPECT_EQ(s->GetCurrentFrame(), 2);
  EXPECT_FALSE(parent->IsPlaying());
}

TEST_F(AnimatedSpriteTest, PauseTrueHoldsThePlay) {
  WriteAnimation("hold", 4);
  auto s = Load("hold");
  s->Play("DoAnim");
  Advance(60);
  EXPECT_EQ(s->GetCurrentFrame(), 1);
  s->Pause(true);
  Advance(500);
  EXPECT_EQ(s->GetCurrentFrame(), 1);
  EXPECT_TRUE(s->IsPlaying());
  s->Pause(false);
  Advance(1);
  EXPECT_EQ(s->GetCurrentFrame(), 2);
}

TEST_F(AnimatedSpriteTest, ANewPlayOrStopEndsThePreviousPlay) {
  WriteAnimation("again", 4);
  auto s = Load("again");
  s->Play("DoAnim");
  Advance(60);
  EXPECT_EQ(s->GetCurrentFrame(), 1);
  // The first play is retired: only the second one moves the frames.
  s->Play("DoAnim");
  EXPECT_EQ(s->GetCurrentFrame(), 0);
  EXPECT_EQ(FramesOver(*s, 4, 60), (std::vector<int>{0, 1, 2, 3}));
  s->Stop();
  EXPECT_FALSE(s->IsPlaying());
  s->SetCurrentFrame(0);
  Advance(500);
  EXPECT_EQ(s->GetCurrentFrame(), 0);
  // An empty name makes a play that runs nothing.
  s->Play("");
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AnimatedSpriteTest, PlaysFollowTheirClock) {
  WriteAnimation("clocked", 3);
  TClock clock;
  clock.Resume();
  auto s = Load("clocked");
  s->SetClock(&clock);
  s->Play("DoAnim");
  clock.Pause();
  Advance(500);
  EXPECT_EQ(s->GetCurrentFrame(), 0);
  clock.Resume();
  Advance(60);
  EXPECT_EQ(s->GetCurrentFrame(), 1);
}

TEST_F(AnimatedSpriteTest, WithoutAnimationPlayDoesNothing) {
  auto s = std::make_shared<TAnimatedSprite>();
  s->Play("DoAnim");
  EXPECT_EQ(s->ScriptState(), nullptr);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(tasks_.Size(), 0u);
  // A plain texture is not an animation either.
  s->SetDrawable(Solid(4, 4, 0xFFFFFFFFu));
  s->Play("DoAnim");
  EXPECT_EQ(s->ScriptState(), nullptr);
  EXPECT_FALSE(s->GetAnimation());
}

TEST_F(AnimatedSpriteTest, ScriptErrorsAreLoggedWithTheirLine) {
  WriteAnimation("bad", 2, "function DoAnim()\n  delay(10)\n  frames{1}\n  nothere()\nend");
  auto s = Load("bad");
  s->Play("DoAnim");
  Advance(10);
  EXPECT_FALSE(s->IsPlaying());
  bool found = false;
  for (const std::string& l : log_)
    if (l.find("TAnimatedSprite::Play: lua_resume error: ") == 0 && l.find(":4:") != std::string::npos) found = true;
  EXPECT_TRUE(found) << "log:\n" << [&] {
    std::string all;
    for (const auto& l : log_) all += l + "\n";
    return all;
  }();
  // A missing play function fails at once.
  s->Play("NoSuchFunction");
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(CountLogged("TAnimatedSprite::Play: lua_resume error: "), 2);
}

TEST_F(AnimatedSpriteTest, DieFromInsideTheScriptEndsThePlay) {
  WriteAnimation("die", 3, "function DoAnim() delay(10); frames{2}; die(); SetCurrentFrame(2); pause(10); "
                           "SetCurrentFrame(0) end");
  auto s = Load("die");
  s->Play("DoAnim");
  Advance(10);
  // The script carried on to its next wait, and was never resumed again.
  EXPECT_EQ(s->GetCurrentFrame(), 2);
  EXPECT_FALSE(s->IsPlaying());
  Advance(100);
  EXPECT_EQ(s->GetCurrentFrame(), 2);
  // A new play makes a new host.
  s->Play("DoAnim");
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_EQ(s->GetCurrentFrame(), 1);
}

TEST_F(AnimatedSpriteTest, ScriptRemovingItsOwnSpriteEndsCleanly) {
  // The parent holds the only reference: the script frees its own sprite
  // (and with it its script host) while its coroutine runs.
  WriteAnimation("gone", 3, "function DoAnim() delay(10); frames{2}; RemoveSprite(); SetCurrentFrame(2); "
                            "frames{3}; SetAlpha(0.5) end");
  auto parent = std::make_shared<TSprite>();
  {
    auto s = Load("gone");
    parent->AddChild(s);
    s->Play("DoAnim");
  }
  EXPECT_EQ(TSprite::LiveCount(), 2);
  Advance(10);
  EXPECT_TRUE(parent->Children().empty());
  EXPECT_EQ(TSprite::LiveCount(), 1);
  Advance(100);
  EXPECT_EQ(tasks_.Size(), 0u);  // the list let go of the finished links
  // Removed during the first resume of Play itself.
  WriteAnimation("gone2", 2, "function DoAnim() RemoveSprite(); die(); frames{1,2} end");
  {
    auto s = Load("gone2");
    parent->AddChild(s);
  }
  static_cast<TAnimatedSprite*>(parent->Children().front().get())->Play("DoAnim");
  EXPECT_TRUE(parent->Children().empty());
  EXPECT_EQ(TSprite::LiveCount(), 1);
}

TEST_F(AnimatedSpriteTest, LoadGetScriptAndRun) {
  WriteAnimation("first", 2, "function DoAnim() run{'anims/second'} end");
  WriteAnimation("second", 4, "function Other() SetCurrentFrame(1) end; function DoAnim() delay(10); frames{4,3} end");
  auto s = Load("first");
  s->Play("DoAnim");
  ASSERT_TRUE(s->GetAnimation());
  EXPECT_EQ(s->GetAnimation()->FrameCount(), 4);
  EXPECT_EQ(s->GetCurrentFrame(), 3);
  Advance(10);
  EXPECT_EQ(s->GetCurrentFrame(), 2);
  // A failed load leaves the sprite without animation.
  WriteAnimation("third", 2, "function DoAnim() ok = Load('anims/missing', '', '') end");
  auto t = Load("third");
  t->Play("DoAnim");
  lua_State* L = t->ScriptState();
  lua_getglobal(L, "ok");
  EXPECT_TRUE(lua_isboolean(L, -1) && !lua_toboolean(L, -1));
  lua_pop(L, 1);
  EXPECT_FALSE(t->GetAnimation());
  EXPECT_FALSE(t->GetDrawable());
}

TEST_F(AnimatedSpriteTest, RandomStaysInItsRange) {
  WriteAnimation("dice", 1,
                 "function DoAnim() low, high, same = 100, -100, random(5, 5); for i = 1, 200 do "
                 "local r = random(-3, 4); if r < low then low = r end; if r > high then high = r end end end");
  auto s = Load("dice");
  s->Play("DoAnim");
  EXPECT_EQ(Global(*s, "same"), 5.0);
  EXPECT_EQ(Global(*s, "low"), -3.0);
  EXPECT_EQ(Global(*s, "high"), 3.0);
}

TEST_F(AnimatedSpriteTest, SetCurrentFrameBounds) {
  WriteAnimation("three", 3);
  auto s = Load("three");
  auto t = s->GetAnimation();
  s->SetCurrentFrame(2);
  EXPECT_EQ(t->CurrentFrame(), 2);
  s->SetCurrentFrame(-2);  // refused
  EXPECT_EQ(s->GetCurrentFrame(), 2);
  s->SetCurrentFrame(5);  // kept by the sprite, not by the texture
  EXPECT_EQ(s->GetCurrentFrame(), 5);
  EXPECT_EQ(t->CurrentFrame(), 2);
  s->SetCurrentFrame(-1);  // hides the image
  TRect r;
  s->GetBounds(r, TDrawParams());
  EXPECT_EQ(r, kEmptySpriteBounds);
  // Bounds follow the frame's registration point, mirrored with the image.
  WriteAsset("anims/offset.xml", R"(<sequence name="offset"><img name="three.png" w="16" h="4"/>
    <framelist><frame name="a" x="0" y="0" w="4" h="4" regx="1" regy="2"/></framelist></sequence>)");
  auto o = Load("offset");
  ASSERT_TRUE(o->GetAnimation());
  o->SetPosition(10, 10);
  o->GetBounds(r, TDrawParams());
  EXPECT_EQ(r, (TRect{9, 8, 13, 12}));
  o->SetMirror(kDrawMirrorX);
  o->GetBounds(r, TDrawParams());
  EXPECT_EQ(r, (TRect{7, 8, 11, 12}));
  // A center of its own replaces the registration point.
  o->SetCenter(0, 0);
  o->GetBounds(r, TDrawParams());
  EXPECT_EQ(r, (TRect{10, 10, 14, 14}));
}

}  // namespace

// Animated textures: XML and ".anm" descriptions, frames, registration
// points, anchors, the default script and damaged descriptions.
#include <cstring>

#include "gfx/animated_texture.h"
#include "gfx_fixture.h"

namespace {

// Little-endian ".anm" writer.
struct Anm {
  std::string b;
  // Appends exactly four characters of the tag with no terminator, so every tag literal must have
  // at least four characters.
  Anm& Tag(const char* t) {
    b.append(t, 4);
    return *this;
  }
  Anm& I(int32_t v) {
    // Writes the low byte first: for example, 0x01020304 becomes 04 03 02 01. The cast to uint32_t
    // makes the shift of a negative value well defined.
    for (int i = 0; i < 4; ++i) b.push_back(char(uint32_t(v) >> (8 * i)));
    return *this;
  }
  Anm& F(float f) {
    int32_t i;
    std::memcpy(&i, &f, 4);
    return I(i);
  }
  Anm& S(const std::string& s) {
    // Strings are length-prefixed: a four-byte size, then the raw bytes with no terminator.
    I(int32_t(s.size()));
    b += s;
    return *this;
  }
};

// A two-frame ".anm": frame "a" 4 × 4 at (0, 0) reg (1, 2) with one anchor,
// frame "b" 4 × 4 at (4, 0) reg (2, 2) with alpha 0.5 (version 2 only).
std::string TwoFrames(int version, bool script) {
  Anm a;
  // The header holds the ANIM tag, a zero int, the version, the name and source strings, then the
  // IMGN tag and four ints. The reader must consume these in this exact order.
  a.Tag("ANIM").I(0).I(version).S("walk").S("art.psd").Tag("IMGN").I(3).I(4).I(8).I(4);
  // Only version 1 carries these four extra floats after the image ints, so the reader has to
  // branch on the version here.
  if (version == 1) a.F(0).F(0).F(0).F(0);
  a.S("sheet.png").S("").Tag("FRMS").I(2);
  // Frame "a": registration (1, 2), then its rectangle at (0, 0), 4 × 4, matching the description
  // above.
  a.I(1).I(2).I(0).I(0).I(4).I(4);
  if (version > 1) a.F(1.0f);
  // Frame "a" ends with its name and an anchor list of one entry named "hand". Frame "b" below
  // ends with an anchor count of 0.
  a.F(-10000000.0f).F(0).F(0).F(0).F(0).F(0).S("a").I(1).I(3).I(1).S("hand");
  a.I(2).I(2).I(4).I(0).I(4).I(4);
  if (version > 1) a.F(0.5f);
  a.F(-10000000.0f).F(0).F(0).F(0).F(0).F(0).S("b").I(0);
  // The SCRP block is optional. Without it the loader supplies a default script, as the test on
  // descriptions checks.
  if (script) a.Tag("SCRP").S("function DoAnim() end");
  return a.b;
}

// The sheet is 8 × 4, so frame "a" (x 0..3) samples red and frame "b" (x 4..7) samples blue.
class AnimatedTextureTest : public GfxFixture {
 protected:
  void SetUp() override {
    GfxFixture::SetUp();
    // Sheet: left frame red, right frame blue.
    WriteAsset("anims/sheet.png",
               MakePng(Pixels(8, 4, [](int x, int) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; }), 8, 4, true));
    OpenDisplay(64, 48);
  }
};

TEST_F(AnimatedTextureTest, XmlDescription) {
  WriteAsset("anims/girl.xml", R"(<sequence name="girl" source="girl.psd">
  <img name="sheet.png" regx="5" regy="6" w="8" h="4"/>
  <framelist>
    <frame name="one" x="0" y="0" w="4" h="4" regx="1" regy="2" alpha="0.25" xform="2 0 0 2 1 1">
      <anchor name="hand" x="3" y="1"/><note/>
    </frame>
    <comment/>
    <frame name="two" x="4" y="0" w="4" h="3"/>
  </framelist>
  <script luascript="function DoAnim() frames{2} end"/>
</sequence>)");
  auto t = TAnimatedTexture::Get("anims/girl");  // found with ".xml" appended
  ASSERT_TRUE(t);
  const TAnimationData& a = t->Animation();
  EXPECT_EQ(a.name, "girl");
  EXPECT_EQ(a.source, "girl.psd");
  EXPECT_EQ(a.folder, "anims/");
  EXPECT_EQ(t->FrameCount(), 2);
  EXPECT_EQ((std::vector<int>{a.imageRegX, a.imageRegY, a.imageW, a.imageH}), (std::vector<int>{5, 6, 8, 4}));
  EXPECT_EQ(t->FindFrame("two"), 1);
  EXPECT_EQ(t->FindFrame("three"), -1);
  // The second frame has no "regx": it inherits (1, 2) and the transform.
  EXPECT_EQ(t->FrameRegistration(1).x, 1.0f);
  EXPECT_EQ(t->FrameRegistration(1).y, 2.0f);
  EXPECT_TRUE(a.frames[1].HasTransform());
  EXPECT_EQ(a.frames[1].xform[4], 1.0f);
  EXPECT_EQ(a.frames[0].alpha, 0.25f);
  EXPECT_EQ(a.frames[1].alpha, 1.0f);
  ASSERT_EQ(a.frames[0].anchors.size(), 1u);
  EXPECT_EQ(a.frames[0].anchors[0].name, "hand");
  // Frame two is 4 × 3 with inherited registration (1, 2). That gives left −1, top −2, right 4 − 1
  // = 3, and bottom 3 − 2 = 1.
  EXPECT_EQ(t->FrameBounds(1), (TRect{-1, -2, 3, 1}));
  // FrameRect is the source rectangle in the sheet, x 4..8 and y 0..3, unaffected by registration.
  EXPECT_EQ(t->FrameRect(1), (TRect{4, 0, 8, 3}));
  EXPECT_EQ(t->Script(), "function DoAnim() frames{2} end");
  // Both maxima are taken over the frames: the width is max(4, 4) and the height is max(4, 3).
  EXPECT_EQ(a.maxFrameWidth, 4);
  EXPECT_EQ(a.maxFrameHeight, 4);
  EXPECT_EQ(TAnimatedTexture::Get("anims/girl"), t);  // cached by name
}

TEST_F(AnimatedTextureTest, AnmDescriptionsAndTheDefaultScript) {
  WriteAsset("anims/v1.anm", TwoFrames(1, false));
  WriteAsset("anims/v2.anm", TwoFrames(2, true));
  auto v1 = TAnimatedTexture::Get("anims/v1.anm");
  auto v2 = TAnimatedTexture::Get("anims/v2");
  ASSERT_TRUE(v1 && v2);
  EXPECT_EQ(v1->Animation().frames[1].alpha, 1.0f);  // version 1 has no per-frame alpha
  EXPECT_EQ(v2->Animation().frames[1].alpha, 0.5f);
  // The default script lists the frames 1-based with a delay of 60, one number per frame.
  EXPECT_EQ(v1->Script(), "function DoAnim()\n    delay(60);\n    frames{1,2};\nend\n");
  EXPECT_EQ(v2->Script(), "function DoAnim() end");
  EXPECT_EQ(v1->Animation().frames[0].anchors[0].name, "hand");
  EXPECT_EQ(v1->Animation().imageRegY, 4);
  EXPECT_FALSE(v1->Animation().frames[0].HasTransform());
}

TEST_F(AnimatedTextureTest, CurrentFrameAndSizes) {
  WriteAsset("anims/v2.anm", TwoFrames(2, false));
  auto t = TAnimatedTexture::Get("anims/v2.anm");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->CurrentFrame(), 0);
  // An index equal to the frame count is rejected, but −1 is accepted and means no frame. With no
  // frame, GetWidth reports 0.
  t->SetCurrentFrame(2);  // == frame count: ignored
  EXPECT_EQ(t->CurrentFrame(), 0);
  t->SetCurrentFrame(-1);
  EXPECT_EQ(t->CurrentFrame(), -1);
  EXPECT_EQ(t->GetWidth(), 0u);
  t->SetCurrentFrame(1);
  EXPECT_EQ(t->GetWidth(), 4u);
}

TEST_F(AnimatedTextureTest, FramesDrawAtTheirRegistrationPointMirroredOrNot) {
  WriteAsset("anims/v2.anm", TwoFrames(2, false));
  auto t = TAnimatedTexture::Get("anims/v2.anm");
  ASSERT_TRUE(t);
  TRenderer& r = TRenderer::Get();
  r.SetFiltering(0);
  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin2d());
  t->DrawAt(10, 10);  // frame 0, reg (1, 2): covers x 9..12, y 8..11
  t->DrawAt(30, 10, 1.0f, 1.0f, 0.0f, kDrawMirrorX);  // center.x = 4 − 1 = 3: x 27..30
  t->SetCurrentFrame(1);
  t->DrawAt(50, 10);  // blue at half alpha
  t->SetCurrentFrame(-1);
  t->DrawAt(50, 30);  // hidden
  r.End2d();
  r.EndDraw(false);
  EXPECT_EQ(Back().Row(8)[9], 0xFFFF0000u);
  // The pixel just left of the frame keeps the opaque black background, showing the frame starts
  // exactly at x 9.
  EXPECT_EQ(Back().Row(8)[8], 0xFF000000u);
  EXPECT_EQ(Back().Row(11)[12], 0xFFFF0000u);
  EXPECT_EQ(Back().Row(8)[27], 0xFFFF0000u);
  EXPECT_EQ(Back().Row(8)[30], 0xFFFF0000u);
  EXPECT_EQ(Back().Row(8)[31], 0xFF000000u);
  // Frame "b" has registration (2, 2) and is drawn at (50, 10), so it covers x 48..51 and y 8..11.
  // Blue 0xFF at alpha 0.5 over black leaves 0x80 in the low (blue) byte.
  EXPECT_EQ(Back().Row(9)[49] & 0xFF, 0x80u);
  EXPECT_EQ(Back().Row(30)[50], 0xFF000000u);
}

TEST_F(AnimatedTextureTest, DamagedDescriptionsAreRefused) {
  std::string good = TwoFrames(2, false);
  std::string badCount = good;
  // Frame count (after "FRMS") set to 0x7FFFFFFF.
  size_t frms = badCount.find("FRMS") + 4;
  badCount.replace(frms, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  std::string badString = good;
  // Offset 12 is the name-length field: it follows the tag, the zero int and the version, four
  // bytes each.
  badString.replace(12, 4, std::string("\xF0\xFF\xFF\x7F", 4));  // name length
  struct Case {
    const char* file;
    std::string bytes;
    const char* message;  // the line logged, or nullptr
  } cases[] = {
      {"a1.anm", good.substr(0, good.size() - 7), "Animation a1.anm is damaged"},
      {"a2.anm", "ANIX" + good.substr(4), "Animation a2.anm is damaged"},
      {"a3.anm", badCount, "Animation a3.anm is damaged"},
      {"a4.anm", badString, "Animation a4.anm is damaged"},
      {"a5.anm", "", "Animation a5.anm is damaged"},
      {"x1.xml", "<nothing/>", "Animation x1.xml does not contain a sequence node"},
      {"x2.xml", "<sequence><framelist><frame w='1'/></framelist></sequence>",
       "Animation x2.xml does not contain an img node"},
      {"x3.xml", "<sequence><img name='sheet.png'/></sequence>", "Animation x3.xml does not contain a framelist node"},
      {"x4.xml", "<sequence><img name='sheet.png'/><framelist><other/></framelist></sequence>",
       "Animation x4.xml does not contain any frames!"},
      {"x5.xml", "<sequence><img name='missing.png'/><framelist><frame w='1'/></framelist></sequence>", nullptr},
      {"x6.xml", "<sequence><img name='sheet.png' w='8'", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteAsset(std::string("anims/") + c.file, c.bytes);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The log is cleared per case so Logged sees only this case's lines; its size is printed on
    // failure.
    log_.clear();
    EXPECT_FALSE(TAnimatedTexture::Get(std::string("anims/") + c.file));
    if (c.message) {
      // "Animation " is 10 characters, so inserting at 10 turns "Animation a1.anm is damaged" into
      // "Animation anims/a1.anm is damaged".
      EXPECT_TRUE(Logged(std::string(c.message).replace(10, 0, "anims/"))) << log_.size();
    }
  }
  // A name with no file under it, with or without an added extension, yields no texture.
  EXPECT_FALSE(TAnimatedTexture::Get("anims/none"));
}

}  // namespace

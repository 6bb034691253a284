/*
 * Support for the sprite tests. SetUp turns on virtual time and hands TAnimatedSprite the
 * fixture's task list, so scripted plays move only when Advance steps the clock and ticks that
 * list. TearDown clears the pending tasks, detaches the list, restores real time and empties the
 * font and glyph caches. WriteAnimation writes a PNG strip and an XML sequence whose frames are
 * solid FrameColor blocks, and Frame draws into a back buffer filled with the background colour.
 */
#include "sprite_fixture.h"

#include "gfx/sprite/animated_sprite.h"
#include "gfx/text/font_cache.h"
#include "gfx/text/glyph_cache.h"
#include "platform/time.h"

void SpriteFixture::SetUp() {
  GfxFixture::SetUp();
  platform::UseVirtualTime(true);
  TAnimatedSprite::SetTaskList(&tasks_);
}

void SpriteFixture::TearDown() {
  // Pending plays are dropped before the list is detached, so none outlive the test.
  tasks_.Clear();
  TAnimatedSprite::SetTaskList(nullptr);
  platform::UseVirtualTime(false);
  ResetFontCache();
  GlyphCache().Clear();
  GfxFixture::TearDown();
}

std::shared_ptr<TTexture> SpriteFixture::Image(int w, int h, const std::function<uint32_t(int, int)>& f) {
  auto t = TTexture::CreateBlank(w, h, true);
  uint32_t* px = nullptr;
  int pitch = 0;
  // Gives null if creation or locking fails; rows are stepped by pitch, not by width.
  if (!t || !t->Lock(px, pitch)) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * pitch + x] = f(x, y);
  t->Unlock();
  return t;
}

void SpriteFixture::Frame(const std::function<void()>& draw, uint32_t background) {
  TRenderer& r = TRenderer::Get();
  ASSERT_TRUE(r.BeginDraw(false));
  Back().Fill({0, 0, Back().Width(), Back().Height()}, background);
  draw();
  r.EndDraw(false);
}

uint32_t SpriteFixture::FrameColor(int i) {
  static const uint32_t colors[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
  // Colours repeat every six frames, so frame 6 is red again like frame 0.
  return colors[i % 6];
}

void SpriteFixture::WriteAnimation(const std::string& name, int frames, const std::string& script) {
  // Two transparent columns between frames keep scaled frames from picking
  // up their neighbours' colours.
  int width = 6 * frames - 2;
  // Example: 4 frames give width 22; x 6 to 9 hold frame 1's colour, and x 10 and 11 stay
  // transparent.
  WriteAsset("anims/" + name + ".png",
             MakePng(Pixels(width, 4, [](int x, int) { return x % 6 < 4 ? FrameColor(x / 6) : 0u; }), width, 4, true));
  std::string xml = "<sequence name=\"" + name + "\" source=\"test\">\n  <img name=\"" + name + ".png\" w=\"" +
                    std::to_string(width) + "\" h=\"4\"/>\n  <framelist>\n";
  for (int i = 0; i < frames; ++i)
    xml += "    <frame name=\"f" + std::to_string(i) + "\" x=\"" + std::to_string(6 * i) +
           "\" y=\"0\" w=\"4\" h=\"4\" regx=\"2\" regy=\"2\"/>\n";
  xml += "  </framelist>\n";
  if (!script.empty()) {
    // The script becomes an XML attribute; raw newlines there would be read back as spaces, hence
    // &#10;.
    std::string escaped;
    for (char c : script) {
      switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\n': escaped += "&#10;"; break;
        default: escaped += c;
      }
    }
    xml += "  <script luascript=\"" + escaped + "\"/>\n";
  }
  xml += "</sequence>\n";
  WriteAsset("anims/" + name + ".xml", xml);
}

void SpriteFixture::Advance(int ms) {
  platform::AdvanceVirtualTime(uint32_t(ms));
  tasks_.Tick(0);
}

void SpriteFixture::ExpectSpriteGolden(const std::string& name, int tolerance) {
  ExpectGoldenAt("sprite/" + name, tolerance);
}

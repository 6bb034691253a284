// The replay's screenshot: the presented 800 × 600 frame as a PNG.
#include <fstream>

#include "app/replay.h"
#include "gfx/image_codec.h"
#include "gfx/screenshot.h"
#include "gfx_fixture.h"

namespace {

// Adds nothing to the shared fixture; each test opens its own display.
class ScreenshotTest : public GfxFixture {};

// WriteScreenshot succeeds only after EndDraw(true) has shown a frame.
TEST_F(ScreenshotTest, WritesThePresentedFrame) {
  OpenDisplay(800, 600);
  std::string path = Scratch("shot.png");
  EXPECT_FALSE(WriteScreenshot(path));  // nothing shown yet
  EXPECT_TRUE(Logged("no frame has been shown"));
  TRenderer& r = TRenderer::Get();
  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin2d());
  r.FillRect({100, 50, 200, 150}, TColor{1, 0, 0, 1});
  r.End2d();
  r.EndDraw(true);

  std::string error;
  // The screenshot reaches WriteScreenshot through the replay script's screenshot command and the
  // hook set below.
  auto replay = TReplay::Parse("screenshot " + path + "\n", "test", error);
  ASSERT_TRUE(replay) << error;
  replay->screenshot = [](const std::string& p) { return WriteScreenshot(p); };
  replay->Feed(*data_.mainWindow);
  EXPECT_FALSE(replay->Failed());

  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TDecodedImage img;
  ASSERT_TRUE(DecodePng(bytes, img));
  EXPECT_EQ(img.width, 800u);
  EXPECT_EQ(img.height, 600u);
  // The canvas rows are img.side apart, so (150, 100) lies inside the red fill and (10, 10) lies
  // outside it.
  EXPECT_EQ(img.canvas[size_t(100) * img.side + 150], 0xFFFF0000u);
  EXPECT_EQ(img.canvas[size_t(10) * img.side + 10], 0xFF000000u);
  EXPECT_FALSE(WriteScreenshot(Scratch("no/such/folder/x.png")));
}

}  // namespace

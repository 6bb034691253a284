// Large background pictures: tiling at the device's 1024-pixel limit, the
// order and placement of tiles, drawing across a tile border, rebuilding
// after a lost device, and a missing file.
#include <gtest/gtest.h>

#include "game/adventure/scene/large_image.h"
#include "gfx/renderer.h"
#include "gfx/sprite/sprite.h"
#include "gfx/texture.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

// A picture whose every pixel tells where it is: red = x / 8, green = y / 8
// and blue = the 1024-pixel tile column and row, so a misplaced copy shows.
uint32_t Coded(int x, int y) {
  return 0xFF000000u | uint32_t((x / 8) & 0xFF) << 16 | uint32_t((y / 8) & 0xFF) << 8 | uint32_t((x / 1024) * 16 + y / 1024);
}

class LargeImageTest : public GfxFixture {
 protected:
  void SetUp() override {
    GfxFixture::SetUp();
    OpenDisplay(256, 128);
  }
  void WritePicture(const std::string& name, int w, int h) { WriteAsset(name, MakePng(Pixels(w, h, Coded), w, h, false)); }
};

TEST_F(LargeImageTest, PicturesAtTheLimitAreCutIntoTilesColumnByColumn) {
  struct Tile {
    int x, y, w, h;
  };
  struct Case {
    int w, h;
    bool tiled;
    std::vector<Tile> tiles;
  } cases[] = {
      {1023, 1023, false, {{0, 0, 1023, 1023}}},
      {1024, 1024, true, {{0, 0, 1024, 1024}}},
      {1600, 600, true, {{0, 0, 1024, 600}, {1024, 0, 576, 600}}},
      {300, 1100, true, {{0, 0, 300, 1024}, {0, 1024, 300, 76}}},
      {2048, 1536, true, {{0, 0, 1024, 1024}, {0, 1024, 1024, 512}, {1024, 0, 1024, 1024}, {1024, 1024, 1024, 512}}},
  };
  for (const Case& c : cases) {
    std::string name = "bg/p" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
    WritePicture(name, c.w, c.h);
    tLargeImage picture;
    picture.SetBlend(2);
    ASSERT_TRUE(picture.Load(name, 7)) << name;
    EXPECT_EQ(picture.Width(), c.w);
    EXPECT_EQ(picture.Height(), c.h);
    EXPECT_EQ(picture.IsTiled(), c.tiled) << name;
    ASSERT_EQ(picture.Tiles().size(), c.tiles.size()) << name;
    for (size_t i = 0; i < c.tiles.size(); ++i) {
      const TSprite& tile = *picture.Tiles()[i];
      const Tile& want = c.tiles[i];
      SCOPED_TRACE(name + " tile " + std::to_string(i));
      ASSERT_TRUE(tile.GetDrawable());
      EXPECT_EQ(int(tile.GetDrawable()->GetWidth()), want.w);
      EXPECT_EQ(int(tile.GetDrawable()->GetHeight()), want.h);
      EXPECT_EQ(tile.GetLayer(), 7);
      EXPECT_EQ(tile.Params().blendMode, 2);
      EXPECT_TRUE(tile.Params().flags & kDrawCenter);
      EXPECT_EQ(tile.Params().center.x, float(-want.x));
      EXPECT_EQ(tile.Params().center.y, float(-want.y));
    }
  }
}

TEST_F(LargeImageTest, TilesDrawThePictureSeamlesslyAndComeBackAfterARebuild) {
  WritePicture("bg/wide.png", 1600, 600);
  tLargeImage picture;
  ASSERT_TRUE(picture.Load("bg/wide.png", 0));
  auto world = std::make_shared<TSprite>();
  picture.AttachTo(*world);
  ASSERT_EQ(world->Children().size(), 2u);
  // The camera looks at x 900..1155, y 500..627: the tile border at x 1024
  // and the picture's bottom edge at y 600 are in view.
  world->SetPosition(-900, -500);
  auto frame = [&] {
    TRenderer& r = TRenderer::Get();
    ASSERT_TRUE(r.BeginDraw(false));
    Back().Fill({0, 0, Back().Width(), Back().Height()}, 0xFF000000u);
    world->Draw(TDrawParams());
    r.EndDraw(false);
  };
  auto check = [&] {
    for (int sx : {0, 123, 124, 200, 255})
      for (int sy : {0, 50, 99}) EXPECT_EQ(Back().Row(sy)[sx] & 0xFFFFFFu, Coded(900 + sx, 500 + sy) & 0xFFFFFFu) << sx << "," << sy;
    EXPECT_EQ(Back().Row(110)[10] & 0xFFFFFFu, 0u);  // below the picture
  };
  frame();
  check();
  // A rebuild (as after a lost device) replaces the tiles under the same
  // parent instead of adding more.
  ASSERT_TRUE(picture.Build());
  EXPECT_TRUE(world->Children().empty());
  picture.AttachTo(*world);
  EXPECT_EQ(world->Children().size(), 2u);
  frame();
  check();
}

TEST_F(LargeImageTest, AMissingPictureIsLoggedAndMakesNoTiles) {
  tLargeImage picture;
  EXPECT_FALSE(picture.Load("bg/none.png", 0));
  EXPECT_TRUE(Logged("Failed to load bg/none.png"));
  EXPECT_TRUE(picture.Tiles().empty());
}

}  // namespace

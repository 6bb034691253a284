// The inventory strip: slots from the layout, the update filling them from
// the bag, hovering and clicking, scrolling, the slot location the bag
// reports, and a drawn strip.
#include "game/adventure/adventure_links.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/cursor_list.h"
#include "game/front/gamestate.h"
#include "game/windows/icon_strip.h"
#include "script/lang/lua.h"
#include "tests/game_windows/game_windows_fixture.h"

namespace {

uint32_t Red(int, int) { return 0xFFD03020u; }
uint32_t Green(int, int) { return 0xFF30B040u; }
uint32_t Blue(int, int) { return 0xFF3050D0u; }
uint32_t Yellow(int, int) { return 0xFFE0C020u; }
// A ring: opaque between radii 8 and 14 of a 32-pixel square.
uint32_t Ring(int x, int y) {
  int dx = x - 16, dy = y - 16, d = dx * dx + dy * dy;
  return d >= 64 && d <= 196 ? 0xFFF0F0F0u : 0x00000000u;
}

tInventoryItem Item(const std::string& text, const std::string& picture) {
  tInventoryItem item;
  item.text = text;
  item.barAnim = picture;
  return item;
}

class IconStripTest : public GameWindowsFixture {
 protected:
  void SetUp() override {
    GameWindowsFixture::SetUp();
    RegisterGameFrontClasses();
    GetGameGlobalObjects().game = &game_;
    GetGameGlobalObjects().inventory = &game_.Bag();
    RegisterGameBindings(script_->GetState());
    GetGameWideValues() = GameWideValues{};
  }
  void TearDown() override {
    GetGameGlobalObjects().game = nullptr;
    GetGameGlobalObjects().inventory = nullptr;
    GetGameWideValues() = GameWideValues{};
    GameWindowsFixture::TearDown();
  }
  // A layer with a 3-slot-wide window at (40, 100) holding a strip of
  // `maxicons` 40-pixel slots; slot i's click sets gClicked to "bag:i".
  tIconStrip* MakeStrip(int maxicons = 5, const std::string& extra = "") {
    PushLayer("game");
    Run("function gMakeClick(bag, slot) return function() gClicked = bag .. ':' .. slot end end");
    Run("MakeDialog{ Window{ name='area', x=40, y=100, w=120, h=40, tIconStrip{ name='BAG_INV_strip', "
        "iconbase='BAG_INV_obj', ibase_x=0, igap_x=40, h=40, bag=BAG.BAG_INV, visibleicons=3, maxicons=" +
        std::to_string(maxicons) + ", icongen=gMakeClick, font={'fonts/arial.mvec', 14, {1, 1, 0.8, 1}}" + extra +
        " } } }");
    return Find<tIconStrip>("BAG_INV_strip");
  }
  tIcon* Slot(int i) { return Find<tIcon>("BAG_INV_obj_" + std::to_string(i)); }
  tInventory& Bag() { return game_.Bag(); }

  tGamestate game_;
};

TEST_F(IconStripTest, UpdateFillsSlotsFromTheBagAndHidesTheRest) {
  WritePicture("inv/apple", 32, 32, Red);
  WritePicture("inv/key_anim", 32, 32, Yellow);
  Bag().Put("apple", Item("An apple", "inv/apple"));
  tInventoryItem key = Item("A key", "inv/no_such_bar");
  key.anim = "inv/key_anim";  // the strip's picture is missing: "anim" stands in
  Bag().Put("key", key);
  tInventoryItem lost = Item("A lost thing", "inv/nothing");
  Bag().Put("lost", lost);
  Bag().Put("ring", Item("A ring", "inv/apple"));

  tIconStrip* strip = MakeStrip();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->Width(), 200);  // ibase_x + maxicons × igap_x
  EXPECT_EQ(strip->Height(), 40);
  for (int i = 0; i < 5; ++i) ASSERT_NE(Slot(i), nullptr) << i;

  Bag().Find("ring")->shown = false;
  game_.UseInventory(0, Bag().IndexOf("apple"));
  strip->Update();
  strip->Update();
  // apple (in use) and ring (hidden) are drawn empty but stay clickable.
  EXPECT_TRUE(Slot(0)->IsVisible());
  EXPECT_TRUE(Slot(0)->IsEmpty());
  EXPECT_FALSE(Slot(1)->IsEmpty());
  EXPECT_EQ(Slot(1)->Caption(), "A key");
  EXPECT_FALSE(Slot(2)->IsEmpty());
  EXPECT_TRUE(Slot(3)->IsEmpty());
  EXPECT_TRUE(Slot(3)->IsVisible());
  EXPECT_FALSE(Slot(4)->IsVisible());
  EXPECT_EQ(Slot(1)->Width(), 40);
  // A missing picture is reported once, not every update.
  EXPECT_EQ(CountLogged("Couldn't find Inventory Anim inv/nothing"), 1);
  EXPECT_EQ(CountLogged("Couldn't find Inventory Anim"), 1);
  // The bag learnt what the strip shows.
  EXPECT_EQ(Bag().VisibleCount(), 3);
  EXPECT_EQ(Bag().VisibleWidth(), 120);

  // Removing an item shifts the later ones down a slot.
  Bag().Remove("key");
  strip->Update();
  EXPECT_EQ(Slot(1)->Caption(), "A lost thing");
  EXPECT_FALSE(Slot(3)->IsVisible());
}

TEST_F(IconStripTest, HoverPlaysTheRolloverOncePerEntryAndGivesTheCaption) {
  for (const char* name : {"apple", "key", "ring"}) Bag().Put(name, Item(std::string("The ") + name, ""));
  tIconStrip* strip = MakeStrip();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->Update(), "");
  // Slot 1 lies at x 80..119 on screen.
  Move(90, 110);
  Move(95, 120);
  EXPECT_TRUE(Slot(1)->IsHovered());
  EXPECT_EQ(strip->Update(), "The key");
  EXPECT_EQ(channels_.effects, std::vector<std::string>{"audio/sfx/inv_rollover"});
  Move(300, 10);
  EXPECT_FALSE(Slot(1)->IsHovered());
  EXPECT_EQ(strip->Update(), "");
  // Without a hovered slot the item in use gives the caption.
  game_.UseInventory(0, 2);
  EXPECT_EQ(strip->Update(), "The ring");
  Move(50, 110);
  EXPECT_EQ(strip->Update(), "The apple");
  EXPECT_EQ(channels_.effects.size(), 2u);
  // While a full-screen movie plays, entering a slot does nothing.
  Move(300, 10);
  SetGameMoviePlaying(true);
  Move(90, 110);
  SetGameMoviePlaying(false);
  EXPECT_FALSE(Slot(1)->IsHovered());
  EXPECT_EQ(channels_.effects.size(), 2u);
}

TEST_F(IconStripTest, ClicksRunTheSlotFunctionAndReportErrors) {
  for (const char* name : {"apple", "key", "ring"}) Bag().Put(name, Item(name, ""));
  PushLayer("game");
  Run("function gMakeClick(bag, slot) "
      "  if slot == 1 then return function() error('no use') end end "
      "  if slot == 2 then return nil end "
      "  return function() gClicked = bag .. ':' .. slot; game:UseInventory(bag, slot) end "
      "end");
  Run("MakeDialog{ tIconStrip{ name='BAG_INV_strip', x=40, y=100, iconbase='BAG_INV_obj', igap_x=40, h=40, "
      "bag=BAG.BAG_INV, visibleicons=3, maxicons=3, icongen=gMakeClick } }");
  tIconStrip* strip = Find<tIconStrip>("BAG_INV_strip");
  ASSERT_NE(strip, nullptr);
  strip->Update();
  Click(50, 110);
  EXPECT_EQ(Global("gClicked"), "0:0");
  EXPECT_EQ(game_.UsageItem(), "apple");
  Click(90, 110);
  EXPECT_TRUE(Logged("GLOBAL LUA ERROR:tIcon::OnMouseUp:"));
  EXPECT_TRUE(Logged("no use"));
  Click(130, 110);
  EXPECT_EQ(CountLogged("tIcon with NO FUNCTION!"), 1);
  // A release without the pointer ever entering the slot runs nothing.
  Send(kEventMouseUp, 50, 110);
  EXPECT_EQ(game_.UsageItem(), "apple");
}

TEST_F(IconStripTest, TooManySlotsAreClampedAndABrokenGeneratorIsReported) {
  PushLayer("game");
  Run("MakeDialog{ tIconStrip{ name='BAG_INV_strip', iconbase='BAG_INV_obj', igap_x=2, h=40, maxicons=1000, "
      "icongen=function(bag, slot) if slot == 0 then error('broken') end return function() end end } }");
  tIconStrip* strip = Find<tIconStrip>("BAG_INV_strip");
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->MaxIcons(), 256);
  EXPECT_TRUE(Logged("tIconStrip BAG_INV_strip: maxicons 1000 is more than 256; 256 slots made"));
  EXPECT_EQ(strip->Width(), 512);
  EXPECT_EQ(CountLogged("GLOBAL LUA ERROR:tIconStrip::icongen:"), 1);
  ASSERT_NE(Slot(255), nullptr);
  EXPECT_EQ(Slot(256), nullptr);
  EXPECT_FALSE(Slot(0)->HasClickFunction());
  EXPECT_TRUE(Slot(1)->HasClickFunction());
}

TEST_F(IconStripTest, SlotsNamedOtherwiseThanTheBagAreNotFilledAndThatIsSaidOnce) {
  Bag().Put("ring", Item("A ring", ""));
  PushLayer("game");
  Run("MakeDialog{ tIconStrip{ name='BAG_INV_strip', iconbase='slot', igap_x=40, h=40, maxicons=2, visibleicons=2 } }");
  tIconStrip* strip = Find<tIconStrip>("BAG_INV_strip");
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(Find<tIcon>("slot_0"), nullptr);
  strip->Update();
  strip->Update();
  EXPECT_EQ(Find<tIcon>("slot_0")->Caption(), "");
  EXPECT_EQ(CountLogged("tIconStrip BAG_INV_strip: no slot BAG_INV_obj_0 (\"iconbase\" must be \"BAG_INV_obj\")"), 1);
}

TEST_F(IconStripTest, ScrollingMovesTheSlotsAndTheReportedLocation) {
  for (const char* name : {"a", "b", "c", "d", "e"}) Bag().Put(name, Item(name, ""));
  tIconStrip* strip = MakeStrip();
  ASSERT_NE(strip, nullptr);
  // The strip updates itself on its layer's clock until the game steps it.
  Advance(16);
  EXPECT_EQ(Bag().VisibleCount(), 3);
  auto location = [&](const char* name) {
    Run(std::string("local p = BAG_INV:GetInventoryLocation('") + name + "') gLoc = p.x .. ',' .. p.y");
    return Global("gLoc");
  };
  // Slot centres: strip at (40, 100), 40-pixel slots, 40 high.
  EXPECT_EQ(location("a"), "60,120");
  EXPECT_EQ(location("d"), "180,120");

  Run("BAG_INV:MoveInventory(10)");
  EXPECT_EQ(Bag().TargetIndex(), 2);
  Advance(16);
  EXPECT_EQ(Slot(0)->GetRect().left, -4);  // a tenth of a slot per update
  EXPECT_EQ(location("d"), "176,120");
  for (int i = 0; i < 30; ++i) Advance(16);
  EXPECT_EQ(Bag().ScrollPosition().x, 2.0f);
  EXPECT_EQ(Slot(0)->GetRect().left, -80);
  EXPECT_EQ(Slot(4)->GetRect().left, 80);
  EXPECT_EQ(location("d"), "100,120");

  // Once the game steps the strip, its own task stops.
  Run("BAG_INV:MoveInventory(-10)");
  strip->Update();
  EXPECT_FALSE(strip->UpdatesItself());
  for (int i = 0; i < 5; ++i) Advance(16);
  EXPECT_FLOAT_EQ(Bag().ScrollPosition().x, 1.9f);
  Run("BAG_INV:JumpInventoryToTarget()");
  strip->Update();
  EXPECT_EQ(Slot(0)->GetRect().left, 0);
}

TEST_F(IconStripTest, DrawnStripWithHoverCaptionEmptySlotAndOvertext) {
  CopyGameAsset("fonts/arial.mvec");
  WritePicture("inv/apple", 32, 32, Red);
  WritePicture("inv/bean", 32, 32, Green);
  WritePicture("inv/cup", 32, 32, Blue);
  WritePicture("inv/dial", 32, 32, Yellow);
  WritePicture("inv/egg", 32, 32, Ring);
  Bag().Put("apple", Item("An apple", "inv/apple"));
  Bag().Put("bean", Item("A bean", "inv/bean"));
  tInventoryItem cup = Item("A cup", "inv/cup");
  cup.overtext = "x2";
  cup.overtextColor[0] = 1;
  cup.overtextColor[1] = 1;
  cup.overtextColor[2] = 1;
  cup.overtextFlags = 2 | 8;  // right, bottom
  Bag().Put("cup", cup);
  Bag().Put("dial", Item("A dial", "inv/dial"));
  Bag().Put("egg", Item("An egg", "inv/egg"));
  GetGameWideValues().captionFill = TColor{0.1f, 0.1f, 0.3f, 1};
  GetGameWideValues().captionEdge = TColor{1, 1, 1, 1};
  tIconStrip* strip = MakeStrip();
  ASSERT_NE(strip, nullptr);
  // Scrolled by one slot: bean, cup and dial are in view; bean is in use.
  Bag().SetTargetIndex(1);
  Bag().JumpToTarget();
  game_.UseInventory(0, 1);
  strip->Update();
  Move(100, 120);  // over cup (slot 2, now at x 80..119)
  EXPECT_EQ(strip->Update(), "A cup");
  DrawFrame();
  ExpectGoldenAt("game_windows/icon_strip", 3);
}

// Item cursors: taking an item through its slot registers its cursor,
// whose pictures load when it is first shown; unknown and broken cursors
// keep the one shown.
TEST_F(IconStripTest, TakingAnItemRegistersItsCursorWhichLoadsWhenFirstShown) {
  WritePicture("cursor/arrow.sw", 8, 8, Red);
  TCursorList& cursors = TCursorList::Get();
  cursors.Register("cursor", "cursor/arrow.sw", "cursor/arrow.hw", 0, 0);
  ASSERT_TRUE(cursors.Activate("cursor"));
  tInventoryItem ring = Item("A ring", "");
  ring.cursor = "inv/ring_cursor";
  ring.hotX = 5.8f;
  ring.hotY = 6;
  Bag().Put("ring", ring);
  tInventoryItem stone = Item("A stone", "");
  stone.cursor = "inv/stone_cursor";  // no pictures anywhere
  Bag().Put("stone", stone);
  Bag().Put("twig", Item("A twig", ""));  // no cursor of its own
  PushLayer("game");
  Run("MakeDialog{ tIconStrip{ name='BAG_INV_strip', x=0, y=100, iconbase='BAG_INV_obj', igap_x=40, h=40, "
      "bag=BAG.BAG_INV, visibleicons=3, maxicons=3, "
      "icongen=function(bag, slot) return function() game:UseInventory(bag, slot) end end } }");
  tIconStrip* strip = Find<tIconStrip>("BAG_INV_strip");
  ASSERT_NE(strip, nullptr);
  strip->Update();

  Click(10, 110);
  EXPECT_TRUE(Logged("tGamestate::UseInventory(0, ring)"));
  EXPECT_TRUE(cursors.Has("inv/ring_cursor"));
  EXPECT_EQ(game_.ItemInUseCursor(), "inv/ring_cursor");
  // The pictures are looked for only now, when the cursor is first shown.
  WritePicture("inv/ring_cursor.sw", 16, 16, Ring);
  WritePicture("inv/ring_cursor.hw", 16, 16, Ring);
  EXPECT_TRUE(cursors.Activate(game_.ItemInUseCursor()));
  EXPECT_EQ(cursors.Current(), "inv/ring_cursor");

  // Clicking the bag in use puts the item away; taking it again keeps the
  // first registration (a changed hot spot does not re-register).
  Click(10, 110);
  EXPECT_EQ(game_.ItemInUseCursor(), "");
  Bag().Find("ring")->hotX = 1;
  Click(10, 110);
  EXPECT_FALSE(cursors.Register("inv/ring_cursor", "x.sw", "x.hw", 1, 6));
  EXPECT_TRUE(cursors.Activate(game_.ItemInUseCursor()));
  Click(10, 110);

  // A cursor whose pictures do not load keeps the one shown, reported once.
  Click(50, 110);
  EXPECT_EQ(game_.UsageItem(), "stone");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(cursors.Activate(game_.ItemInUseCursor()));
  EXPECT_EQ(cursors.Current(), "inv/ring_cursor");
  EXPECT_EQ(CountLogged("Cursor inv/stone_cursor: picture inv/stone_cursor.sw did not load"), 1);
  Click(50, 110);

  // An item without a cursor registers nothing; an unknown name is refused.
  Click(90, 110);
  EXPECT_EQ(game_.UsageItem(), "twig");
  EXPECT_EQ(game_.ItemInUseCursor(), "");
  EXPECT_FALSE(cursors.Activate("inv/never_registered"));
  EXPECT_EQ(CountLogged("Failed to ActivateCursor(inv/never_registered)"), 1);
  EXPECT_EQ(cursors.Current(), "inv/ring_cursor");
}

}  // namespace

// The bag's items: name order, look-ups, and the saved form.
#include <cstring>

#include "game/front/inventory.h"
#include "tests/res_prefs/prefs_fixture.h"

namespace {

using Inventory = PrefsFixture;

tInventoryItem Item(const std::string& text) {
  tInventoryItem item;
  item.text = text;
  return item;
}

TEST_F(Inventory, ItemsAreIndexedInNameOrder) {
  tInventory bag;
  for (const char* name : {"zebra", "apple", "key"}) bag.Put(name, Item(name));
  EXPECT_EQ(bag.IndexOf("apple"), 0);
  EXPECT_EQ(bag.IndexOf("key"), 1);
  EXPECT_EQ(bag.IndexOf("zebra"), 2);
  EXPECT_EQ(bag.IndexOf("pear"), -1);
  EXPECT_EQ(bag.NameAt(1), "key");
  EXPECT_EQ(bag.NameAt(3), "");
  EXPECT_EQ(bag.NameAt(-1), "");
  EXPECT_TRUE(bag.Has("zebra"));
  ASSERT_NE(bag.Find("key"), nullptr);
  EXPECT_EQ(bag.Find("key")->text, "key");
  EXPECT_EQ(bag.Find("pear"), nullptr);
  bag.Find("key")->shown = false;
  EXPECT_FALSE(bag.IsShown("key"));
  EXPECT_TRUE(bag.IsShown("apple"));
  EXPECT_FALSE(bag.IsShown("pear"));
  bag.SetTargetIndex(2);
  bag.Clear();
  EXPECT_EQ(bag.Count(), 0);
  EXPECT_EQ(bag.TargetIndex(), 0);
}

TEST_F(Inventory, SavesUnderNumberedKeysAndLoadsBackShownWithWholePixelHotSpots) {
  TPrefs prefs(false);
  tInventory bag;
  tInventoryItem ring = Item("A ring");
  ring.anim = "inv/ring";
  ring.barAnim = "inv/ring_bar";
  ring.cursor = "ringcursor";
  ring.cantUse = "Not here.";
  ring.hotX = 2.7f;
  ring.hotY = -1.5f;
  ring.shown = false;
  ring.overtext = "x2";
  float color[4] = {0.25f, 0.5f, 1.0f, 0.75f};
  std::memcpy(ring.overtextColor, color, sizeof color);
  ring.overtextFlags = 5;
  bag.Put("ring", ring);
  bag.Put("apple", Item("An apple"));
  bag.Save(prefs, 0, 1);

  EXPECT_EQ(prefs.ReadString("I:S0:I0:B[BAG_INV]key", "", 1), "apple");
  EXPECT_EQ(prefs.ReadString("I:S0:I1:B[BAG_INV]key", "", 1), "ring");
  EXPECT_EQ(prefs.ReadString("I:S0:I1:B[BAG_INV]bar_anim", "", 1), "inv/ring_bar");
  EXPECT_EQ(prefs.ReadInt("I:S0:I1:B[BAG_INV]cursor_x", 9, 1), 2);
  EXPECT_EQ(prefs.ReadInt("I:S0:I1:B[BAG_INV]cursor_y", 9, 1), -1);
  EXPECT_EQ(prefs.ReadInt("I:S0:I1:B[BAG_INV]overtext_flags", 9, 1), 5);
  // Four little-endian floats: 0.25 is 0x3E800000.
  std::string bytes(16, '\0');
  ASSERT_EQ(prefs.ReadBytes("I:S0:I1:B[BAG_INV]overtext_color", bytes.data(), bytes.size(), 1), 0);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\x80\x3e", 4));
  // The terminator: an empty key after the last item.
  EXPECT_EQ(prefs.ReadBytes("I:S0:I2:B[BAG_INV]key", nullptr, 0, 1), 1);

  tInventory loaded;
  loaded.Put("stale", Item("gone after loading"));
  loaded.Load(prefs, 0, 1);
  EXPECT_EQ(loaded.Count(), 2);
  EXPECT_FALSE(loaded.Has("stale"));
  const tInventoryItem* back = loaded.Find("ring");
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->shown);
  EXPECT_EQ(back->hotX, 2.0f);
  EXPECT_EQ(back->hotY, -1.0f);
  EXPECT_EQ(back->text, "A ring");
  EXPECT_EQ(back->anim, "inv/ring");
  EXPECT_EQ(back->cursor, "ringcursor");
  EXPECT_EQ(back->cantUse, "Not here.");
  EXPECT_EQ(back->overtext, "x2");
  EXPECT_EQ(std::memcmp(back->overtextColor, color, sizeof color), 0);
  EXPECT_EQ(back->overtextFlags, 5);
}

TEST_F(Inventory, ASmallerSaveHidesEarlierEntriesAndDamagedFieldsGiveDefaults) {
  TPrefs prefs(false);
  tInventory bag;
  for (const char* name : {"a", "b", "c"}) bag.Put(name, Item(name));
  bag.Save(prefs, 0, 0);
  bag.Remove("b");
  bag.Save(prefs, 0, 0);
  // "c" moved to index 1; the old index-2 entries stay in the store unread.
  EXPECT_EQ(prefs.ReadString("I:S0:I2:B[BAG_INV]text", "", 0), "c");
  prefs.WriteBytes("I:S0:I1:B[BAG_INV]overtext_color", "short", 5, 0, false);
  prefs.WriteString("I:S0:I0:B[BAG_INV]cursor_x", "junk", 0, false);

  tInventory loaded;
  loaded.Load(prefs, 0, 0);
  EXPECT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.NameAt(1), "c");
  const float black[4] = {0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(loaded.Find("c")->overtextColor, black, sizeof black), 0);
  EXPECT_EQ(loaded.Find("a")->hotX, 0.0f);

  // A profile that never saved loads an empty bag.
  loaded.Load(prefs, 0, 5);
  EXPECT_EQ(loaded.Count(), 0);
}

}  // namespace

// The bag's items: name order, look-ups, the saved form, scrolling and the
// script object "BAG_INV".
#include <cstring>

#include "app/game_state.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/game_bindings.h"
#include "game/front/gamestate.h"
#include "game/front/inventory.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"
#include "tests/res_prefs/prefs_fixture.h"

namespace {

using Inventory = PrefsFixture;

// Builds an item whose only set field is its text; the tests use it wherever the other fields can
// keep the defaults that tInventoryItem gives.
tInventoryItem Item(const std::string& text) {
  tInventoryItem item;
  item.text = text;
  return item;
}

// Put with "zebra", "apple", "key" in that order still gives indices in name order (apple 0, key
// 1, zebra 2), so an index follows from the name set and not from the order of pick-up.
TEST_F(Inventory, ItemsAreIndexedInNameOrder) {
  tInventory bag;
  for (const char* name : {"zebra", "apple", "key"}) bag.Put(name, Item(name));
  EXPECT_EQ(bag.IndexOf("apple"), 0);
  EXPECT_EQ(bag.IndexOf("key"), 1);
  EXPECT_EQ(bag.IndexOf("zebra"), 2);
  // Unknown names give -1 from IndexOf, and NameAt gives "" for any index outside 0..Count()-1,
  // both past the end (3) and below zero (-1).
  EXPECT_EQ(bag.IndexOf("pear"), -1);
  EXPECT_EQ(bag.NameAt(1), "key");
  EXPECT_EQ(bag.NameAt(3), "");
  EXPECT_EQ(bag.NameAt(-1), "");
  EXPECT_TRUE(bag.Has("zebra"));
  ASSERT_NE(bag.Find("key"), nullptr);
  EXPECT_EQ(bag.Find("key")->text, "key");
  EXPECT_EQ(bag.Find("pear"), nullptr);
  // Find returns a pointer into the bag, so writing through it changes the stored item; IsShown
  // then reads false for it, and also false for a name the bag does not own.
  bag.Find("key")->shown = false;
  EXPECT_FALSE(bag.IsShown("key"));
  EXPECT_TRUE(bag.IsShown("apple"));
  EXPECT_FALSE(bag.IsShown("pear"));
  // The target is moved off zero first so the check after Clear shows that Clear resets it, not
  // just the item list.
  bag.SetTargetIndex(2);
  bag.Clear();
  EXPECT_EQ(bag.Count(), 0);
  EXPECT_EQ(bag.TargetIndex(), 0);
}

// Items are written in name order under numbered keys, so "apple" is I0 and "ring" is I1; the
// third Save argument is the same profile number passed as the last argument to every Read call
// below.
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
  // Hot spots are stored as whole numbers cut toward zero: 2.7 becomes 2 and -1.5 becomes -1, not
  // -2.
  EXPECT_EQ(prefs.ReadInt("I:S0:I1:B[BAG_INV]cursor_x", 9, 1), 2);
  EXPECT_EQ(prefs.ReadInt("I:S0:I1:B[BAG_INV]cursor_y", 9, 1), -1);
  EXPECT_EQ(prefs.ReadInt("I:S0:I1:B[BAG_INV]overtext_flags", 9, 1), 5);
  // Four little-endian floats: 0.25 is 0x3E800000.
  std::string bytes(16, '\0');
  // ReadBytes returns 0 when it fills the buffer; all 16 bytes of the four-float colour are read
  // here.
  ASSERT_EQ(prefs.ReadBytes("I:S0:I1:B[BAG_INV]overtext_color", bytes.data(), bytes.size(), 1), 0);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\x80\x3e", 4));
  // The terminator: an empty key after the last item.
  EXPECT_EQ(prefs.ReadBytes("I:S0:I2:B[BAG_INV]key", nullptr, 0, 1), 1);

  // The loaded bag starts with an item that is not in the store, to show that Load empties the bag
  // before reading.
  tInventory loaded;
  loaded.Put("stale", Item("gone after loading"));
  loaded.Load(prefs, 0, 1);
  EXPECT_EQ(loaded.Count(), 2);
  EXPECT_FALSE(loaded.Has("stale"));
  const tInventoryItem* back = loaded.Find("ring");
  ASSERT_NE(back, nullptr);
  // The ring was saved hidden but comes back shown, so Load does not restore the shown flag, while
  // the hot spot comes back as the truncated 2 and -1.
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

// Saving three items and then two shows that Save writes its terminator after the last current
// item and leaves older, higher-numbered entries in place, so Load must stop at the terminator.
TEST_F(Inventory, ASmallerSaveHidesEarlierEntriesAndDamagedFieldsGiveDefaults) {
  TPrefs prefs(false);
  tInventory bag;
  for (const char* name : {"a", "b", "c"}) bag.Put(name, Item(name));
  bag.Save(prefs, 0, 0);
  bag.Remove("b");
  bag.Save(prefs, 0, 0);
  // "c" moved to index 1; the old index-2 entries stay in the store unread.
  EXPECT_EQ(prefs.ReadString("I:S0:I2:B[BAG_INV]text", "", 0), "c");
  // Damages two fields by hand: a five-byte colour where 16 bytes are expected, and text where an
  // integer is expected.
  prefs.WriteBytes("I:S0:I1:B[BAG_INV]overtext_color", "short", 5, 0, false);
  prefs.WriteString("I:S0:I0:B[BAG_INV]cursor_x", "junk", 0, false);

  tInventory loaded;
  loaded.Load(prefs, 0, 0);
  // Load stops after "a" and "c" although the old "c" at index 2 is still stored.
  EXPECT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.NameAt(1), "c");
  const float black[4] = {0, 0, 0, 1};
  // The short colour falls back to opaque black {0, 0, 0, 1} and the text hot spot falls back to
  // 0, while the item itself still loads.
  EXPECT_EQ(std::memcmp(loaded.Find("c")->overtextColor, black, sizeof black), 0);
  EXPECT_EQ(loaded.Find("a")->hotX, 0.0f);

  // A profile that never saved loads an empty bag.
  loaded.Load(prefs, 0, 5);
  EXPECT_EQ(loaded.Count(), 0);
}

// Scrolling: MoveInventory's range, the least scroll that shows an item, and
// the tenth-of-a-slot steps.
TEST_F(Inventory, MoveStaysWithinTheItemsThatFillTheStrip) {
  // Each case gives the item count, the slots shown, the start index, the move and the target
  // index expected; the target stays within 0..items - visible, and is 0 when the items fit in the
  // strip, as with 2 or 3 items and 3 slots.
  struct Case {
    int items, visible, start, delta, expected;
  } cases[] = {
      {5, 3, 0, 10, 2},  {5, 3, 2, -10, 0}, {5, 3, 1, 1, 2},  {5, 3, 0, -1, 0},
      {2, 3, 0, 10, 0},  {3, 3, 0, 1, 0},   {4, 3, 0, 2, 1},  {5, 3, 0, INT32_MAX, 2},
      {5, 3, 1, INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    tInventory bag;
    // One-letter names 'a', 'b', ... keep the name order equal to the insertion order.
    for (int i = 0; i < c.items; ++i) bag.Put(std::string(1, char('a' + i)), Item("x"));
    bag.SetVisibleSlots(c.visible, 64);
    bag.SetTargetIndex(c.start);
    // With 5 items and 3 slots the highest start is 5 - 3 = 2, so moving by 10 or by INT32_MAX
    // both stop at 2, and INT32_MIN from 1 stops at 0 with no overflow.
    bag.Move(c.delta);
    EXPECT_EQ(bag.TargetIndex(), c.expected) << c.items << " items, " << c.visible << " visible, from " << c.start
                                             << " by " << c.delta;
  }
}

// PositionForVisibility scrolls only as far as it must: an item past the strip becomes the last
// visible one, an item before it becomes the first, and an item already shown leaves the target
// alone.
TEST_F(Inventory, PositioningScrollsTheLeastThatShowsTheItem) {
  tInventory bag;
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) bag.Put(name, Item(name));
  // Before the strip's first update nothing is visible: nothing changes.
  bag.PositionForVisibility("f");
  EXPECT_EQ(bag.TargetIndex(), 0);
  EXPECT_EQ(bag.ScrollTarget().x, 0.0f);

  // Three slots of 64 pixels give a visible width of 3 * 64 = 192.
  bag.SetVisibleSlots(3, 64);
  EXPECT_EQ(bag.VisibleWidth(), 192);
  // Index 4 must be the last of three slots, so the first one is 4 - 3 + 1 = 2; the scroll
  // target's x is kept in slots, so it reads 2.0.
  bag.PositionForVisibility("e");  // index 4 becomes the last visible one
  EXPECT_EQ(bag.TargetIndex(), 2);
  EXPECT_EQ(bag.ScrollTarget().x, 2.0f);
  bag.PositionForVisibility("c");  // already visible
  EXPECT_EQ(bag.TargetIndex(), 2);
  bag.PositionForVisibility("b");  // before the first visible one
  EXPECT_EQ(bag.TargetIndex(), 1);
  // A name the bag does not own leaves the target at 1 and logs one line.
  bag.PositionForVisibility("zebra");
  EXPECT_EQ(bag.TargetIndex(), 1);
  EXPECT_EQ(LogLines("Can't make non-owned item zebra visible").size(), 1u);
}

// StepScroll moves the position a tenth of a slot toward the target on each call: from 0 to a
// target of 2 takes 20 steps, and the 21st changes nothing.
TEST_F(Inventory, ScrollMovesATenthOfASlotPerUpdateAndJumpEndsIt) {
  tInventory bag;
  for (const char* name : {"a", "b", "c", "d", "e"}) bag.Put(name, Item(name));
  bag.SetVisibleSlots(3, 64);
  bag.Move(2);
  bag.StepScroll();
  EXPECT_FLOAT_EQ(bag.ScrollPosition().x, 0.1f);
  for (int i = 0; i < 18; ++i) bag.StepScroll();
  EXPECT_FLOAT_EQ(bag.ScrollPosition().x, 1.9f);
  bag.StepScroll();
  EXPECT_FLOAT_EQ(bag.ScrollPosition().x, 2.0f);
  bag.StepScroll();  // arrived: stays
  EXPECT_EQ(bag.ScrollPosition().x, 2.0f);
  EXPECT_EQ(bag.ScrollPosition().y, 0.0f);

  // Heading back from 2 toward 0 the first step gives 1.9; JumpToTarget then puts the position on
  // the target at once.
  bag.Move(-2);
  bag.StepScroll();
  EXPECT_FLOAT_EQ(bag.ScrollPosition().x, 1.9f);
  bag.JumpToTarget();
  EXPECT_EQ(bag.ScrollPosition().x, 0.0f);
  EXPECT_EQ(bag.ScrollTarget().x, 0.0f);

  // Clearing the bag sends the target back to the first icon; the position
  // follows with the updates.
  bag.Move(2);
  // The jump first puts the position at 2, so after Clear the target is 0 while the position is
  // still 2 and only moves back one step per StepScroll.
  bag.JumpToTarget();
  bag.Clear();
  EXPECT_EQ(bag.TargetIndex(), 0);
  EXPECT_EQ(bag.ScrollPosition().x, 2.0f);
  bag.StepScroll();
  EXPECT_FLOAT_EQ(bag.ScrollPosition().x, 1.9f);
}

// Notes every play-metrics event name.
class EventNames : public TGameStateHandler {
 public:
  // Keeps a reference to the fixture's vector, so the vector must outlive the handler that the
  // game state owns.
  explicit EventNames(std::vector<std::string>& names) : names_(names) {}
  // Records only values set under "begin-status" and returns false for every key.
  bool OnSetState(const std::string& key, const std::string& value) override {
    if (key == "begin-status") names_.push_back(value);
    return false;
  }

 private:
  std::vector<std::string>& names_;
};

// The bag as scripts see it ("BAG_INV"), with the game state installed as
// the adventure layer's.
class BagObject : public Inventory {
 protected:
  // Installs the game state and its bag as the adventure layer's globals and adds the event
  // recorder before the Lua state is opened, so the scripts find BAG_INV already bound to game_.
  void SetUp() override {
    Inventory::SetUp();
    RegisterGameFrontClasses();
    GetGameGlobalObjects().game = &game_;
    GetGameGlobalObjects().inventory = &game_.Bag();
    SetAdventureGameState(&game_);
    TGameState::Get().AddHandler(std::make_unique<EventNames>(events_));
    // Only the base and string libraries are opened; the stack is emptied before the game bindings
    // are registered.
    L = lua_open();
    luaopen_base(L);
    luaopen_string(L);
    lua_settop(L, 0);
    RegisterGameBindings(L);
  }
  // Undoes SetUp in reverse and resets the game-wide values, so caption colours set by one test do
  // not reach the next one.
  void TearDown() override {
    lua_close(L);
    SetAdventureGameState(nullptr);
    GetGameGlobalObjects().game = nullptr;
    GetGameGlobalObjects().inventory = nullptr;
    GetGameWideValues() = GameWideValues{};
    TGameState::Destroy();
    Inventory::TearDown();
  }
  // Runs a chunk with no results and returns "" on success or the error text; "?" stands in when
  // the error value cannot be read as a string.
  std::string Run(const std::string& code) {
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
      lua_pop(L, 1);
      return error;
    }
    return "";
  }
  // Formats a global as text: booleans as "true" or "false", strings and numbers through
  // lua_tostring, and any other value as its type name in angle brackets.
  std::string Global(const char* name) {
    lua_getglobal(L, name);
    std::string s = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                    : lua_isstring(L, -1)  ? lua_tostring(L, -1)
                                           : std::string("<") + lua_typename(L, lua_type(L, -1)) + ">";
    lua_pop(L, 1);
    return s;
  }
  tInventory& Bag() { return game_.Bag(); }

  tGamestate game_;
  std::vector<std::string> events_;
  lua_State* L = nullptr;
};

TEST_F(BagObject, AddInventoryReadsTheDescriptionAndReplacesByName) {
  ASSERT_EQ(Run(R"(
    BAG_INV:AddInventory({key = "zebra", text = "A zebra", bar_anim = "inv/zebra_bar", anim = "inv/zebra",
                          cursor = "inv/zebra_cursor", cantuse = "Too big.", overtext = "x1",
                          overtext_color = {r = 1, g = 0.5, b = 0.25, a = 0.75}, cursor_hot = {x = 7.5, y = 3}})
    BAG_INV:AddInventory({key = "apple"}, false)
    BAG_INV:AddInventory({key = "key", text = "A key"})
    owned = tostring(BAG_INV:CheckInventory("key")) .. "/" .. tostring(BAG_INV:CheckInventory("pear"))
    local hot = BAG_INV:GetInventoryCursorHot("zebra")
    local none = BAG_INV:GetInventoryCursorHot("pear")
    hot_text = hot.x .. "," .. hot.y .. "/" .. none.x .. "," .. none.y
  )"),
            "");
  // Script adds go through the same name ordering as Put, so apple, key and zebra get indices 0, 1
  // and 2.
  EXPECT_EQ(Bag().IndexOf("apple"), 0);
  EXPECT_EQ(Bag().IndexOf("key"), 1);
  EXPECT_EQ(Bag().IndexOf("zebra"), 2);
  EXPECT_EQ(Global("owned"), "true/false");
  // The script reads the hot spot with its fraction, 7.5, and an unknown item gives 0,0.
  EXPECT_EQ(Global("hot_text"), "7.5,3/0,0");
  const tInventoryItem* zebra = Bag().Find("zebra");
  ASSERT_NE(zebra, nullptr);
  EXPECT_EQ(zebra->text, "A zebra");
  EXPECT_EQ(zebra->barAnim, "inv/zebra_bar");
  EXPECT_EQ(zebra->anim, "inv/zebra");
  EXPECT_EQ(zebra->cursor, "inv/zebra_cursor");
  EXPECT_EQ(zebra->cantUse, "Too big.");
  EXPECT_EQ(zebra->overtext, "x1");
  const float color[4] = {1, 0.5f, 0.25f, 0.75f};
  EXPECT_EQ(std::memcmp(zebra->overtextColor, color, sizeof color), 0);
  EXPECT_TRUE(zebra->shown);
  // Absent keys give the defaults.
  const tInventoryItem* apple = Bag().Find("apple");
  ASSERT_NE(apple, nullptr);
  const float black[4] = {0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(apple->overtextColor, black, sizeof black), 0);
  EXPECT_EQ(apple->hotX, 0.0f);
  EXPECT_EQ(apple->text, "");
  EXPECT_EQ(apple->overtextFlags, 0);

  // Adding under an owned name replaces the whole record and is another
  // pick-up.
  ASSERT_EQ(Run(R"(BAG_INV:AddInventory({key = "zebra", text = "A striped horse"}))"), "");
  EXPECT_EQ(Bag().Find("zebra")->text, "A striped horse");
  EXPECT_EQ(Bag().Find("zebra")->cursor, "");
  EXPECT_EQ(Bag().Count(), 3);
  // Four pick-up events: three first adds, including "apple" with its false argument, and the
  // replacement; "add-value" holds the last added name.
  EXPECT_EQ(events_, (std::vector<std::string>{"ItemPickUp", "ItemPickUp", "ItemPickUp", "ItemPickUp"}));
  EXPECT_EQ(TGameState::Get().GetState("add-value"), "zebra");
}

// An empty key, a missing key and a non-table argument are each logged and skipped rather than
// raised, so Run still returns "" and later lines of the chunk still run.
TEST_F(BagObject, AddInventoryWithoutAKeyIsAScriptErrorAndAddsNothing) {
  ASSERT_EQ(Run(R"(
    BAG_INV:AddInventory({key = "", text = "nameless"})
    BAG_INV:AddInventory({text = "nameless"})
    BAG_INV:AddInventory("ring")
  )"),
            "");
  EXPECT_EQ(Bag().Count(), 0);
  EXPECT_TRUE(events_.empty());
  // All three failures log the general message; only the two table cases also mention the
  // non-empty "key".
  EXPECT_EQ(LogLines("GLOBAL LUA ERROR:tInventory::AddInventory:AddInventory needs an item table").size(), 3u);
  EXPECT_EQ(LogLines("needs an item table with a non-empty \"key\"").size(), 2u);
  // A bag saved afterwards still ends at its real last item.
  TPrefs prefs(false);
  ASSERT_EQ(Run(R"(BAG_INV:AddInventory({key = "ring"}))"), "");
  Bag().Save(prefs, 0, 0);
  tInventory loaded;
  loaded.Load(prefs, 0, 0);
  EXPECT_EQ(loaded.Count(), 1);
}

TEST_F(BagObject, ShowingRemovingAndOvertext) {
  for (const char* name : {"apple", "key", "ring"}) Bag().Put(name, Item(name));
  // Hides "key", hides and then shows "ring", and aims show and overtext calls at "pear", which
  // the bag does not own, to check that such calls add nothing.
  ASSERT_EQ(Run(R"(
    BAG_INV:ShowInventory("key", false)
    BAG_INV:IsVisible("ring", false)
    BAG_INV:IsVisible("ring", true)
    BAG_INV:ShowInventory("pear", false)
    BAG_INV:SetInventoryOvertext("apple", "x3")
    BAG_INV:SetInventoryOvertextColor("apple", {r = 0, g = 1, b = 0, a = 1})
    BAG_INV:SetInventoryOvertextFlags("apple", kHAlignCenter + kVAlignBottom)
    BAG_INV:SetInventoryOvertext("pear", "lost")
  )"),
            "");
  EXPECT_FALSE(Bag().IsShown("key"));
  EXPECT_TRUE(Bag().IsShown("ring"));
  EXPECT_FALSE(Bag().Has("pear"));
  EXPECT_EQ(Bag().Find("apple")->overtext, "x3");
  EXPECT_EQ(Bag().Find("apple")->overtextColor[1], 1.0f);
  EXPECT_EQ(Bag().Find("apple")->overtextColor[0], 0.0f);
  // The two alignment constants added in the script come to 9 in the stored flags.
  EXPECT_EQ(Bag().Find("apple")->overtextFlags, 9);

  // "IsVisible" hides exactly as "ShowInventory" does: the item stays owned
  // and usable as an index, the strip only draws it empty.
  EXPECT_TRUE(Bag().Has("key"));

  // Removing the item in use puts it away first; removing another keeps it.
  game_.UseInventory(0, Bag().IndexOf("ring"));
  ASSERT_EQ(Run(R"(BAG_INV:RemoveInventory("apple"))"), "");
  EXPECT_EQ(game_.UsageItem(), "ring");
  ASSERT_EQ(Run(R"(BAG_INV:RemoveInventory("ring"); using = game:GetInvUsage())"), "");
  EXPECT_EQ(game_.UsageItem(), "");
  // Removing the item in use clears both the item and the bag, and game:GetInvUsage then returns
  // "".
  EXPECT_EQ(game_.UsageBag(), tGamestate::kNoBag);
  EXPECT_EQ(Global("using"), "");
  EXPECT_FALSE(Bag().Has("ring"));
  EXPECT_EQ(Bag().Count(), 1);
}

// An item the bag does not own and an owned item with no strip set up both give 400,600; only the
// unknown item logs a line.
TEST_F(BagObject, LocationOfAnUnknownItemOrWithoutAStrip) {
  Bag().Put("ring", Item("A ring"));
  ASSERT_EQ(Run(R"(
    local p = BAG_INV:GetInventoryLocation("pear")
    unknown = p.x .. "," .. p.y
    local q = BAG_INV:GetInventoryLocation("ring")
    nostrip = q.x .. "," .. q.y
  )"),
            "");
  EXPECT_EQ(Global("unknown"), "400,600");
  EXPECT_EQ(LogLines("Asked for an unknown inv item pear").size(), 1u);
  EXPECT_EQ(Global("nostrip"), "400,600");
}

// The caption colours take either a colour table or a Color8888 value (255 gives 1.0) and are
// stored in the game-wide values, not in the bag.
TEST_F(BagObject, CaptionColoursAreGameWide) {
  ASSERT_EQ(Run(R"(
    SetCaptionColorIn({r = 0.5, g = 0.25, b = 0, a = 1})
    SetCaptionColorEdge(Color8888(255, 0, 0, 255))
  )"),
            "");
  EXPECT_EQ(GetGameWideValues().captionFill.r, 0.5f);
  EXPECT_EQ(GetGameWideValues().captionFill.g, 0.25f);
  EXPECT_EQ(GetGameWideValues().captionEdge.r, 1.0f);
  EXPECT_EQ(GetGameWideValues().captionEdge.g, 0.0f);
}

}  // namespace

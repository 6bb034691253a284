-- The walk demo's screen: the game screen showing the scene gWalkDemoScene
-- (none: the scene a start mode loaded) with its HUD, and buttons to switch
-- the music off and on (or M) and to leave (or Q).
--
-- The HUD, back to front: the bar (HUDBG), its click mask (INTERCEPTSPEC:
-- red where the bar is), the inventory strip's tray, the strip itself
-- (three slots of the heroine's bag) with its arrows (or [ and ]), the item
-- description line, the diary button (D; its book pulses while the story
-- flag "flash_diary" is set), "return" and "bye" (shown by the game screen
-- when the scene can be left back, or is in a conversation), a banner that
-- drops in once, and the layer the scene draws above the HUD. Escape
-- pauses.
local kLooks = { "title/button_idle.png", "title/button_down.png", "title/button_hover.png" }
local kLabelFont = { "fonts/default.mvec", 14, Color(255, 244, 220) }

local function SmallButton(name, x, y, label)
  return Button { name = name, x = x, y = y, graphics = kLooks, scale = 0.6,
                  Text { name = "label", w = kMax, h = kMax, label = label, font = kLabelFont,
                         flags = kHAlignCenter + kVAlignCenter } }
end

-- A click on slot `slot` takes that item (or puts the one in use away).
function InventorySlotClick(bag, slot)
  return function() game:UseInventory(bag, slot) end
end

MakeDialog {
  Window {
    name = "walkdemo_panel", w = 800, h = 600,
    TGame {
      name = "game", w = 800, h = 600, scene = gWalkDemoScene,
      Window {
        name = "HUDBG", w = 800, h = 600,
        Bitmap { name = "hud_bar", y = 500, image = "hud/hud_bar.png", alpha = true },
      },
      tIntercept { name = "INTERCEPTSPEC", w = 800, h = 100, mask = "hud/hud_mask.png" },
      Bitmap { name = "BAG_INV_bg", x = 300, y = 536, image = "inv/strip_back.png", alpha = true },
      Window {
        name = "inv_area", x = 308, y = 540, w = 168, h = 56,
        tIconStrip { name = "BAG_INV_strip", iconbase = "BAG_INV_obj", ibase_x = 0, igap_x = 56, h = 56,
                     bag = BAG.BAG_INV, visibleicons = 3, maxicons = 16, icongen = InventorySlotClick,
                     font = { "fonts/arial.mvec", 16, Color(255, 244, 220) } },
      },
      Button { name = "BAG_INV_left", x = 264, y = 544,
               graphics = { "inv/arrow_left_idle.png", "inv/arrow_left_down.png", "inv/arrow_left_hover.png" },
               command = function() BAG_INV:MoveInventory(-1) end },
      Button { name = "BAG_INV_right", x = 488, y = 544,
               graphics = { "inv/arrow_right_idle.png", "inv/arrow_right_down.png", "inv/arrow_right_hover.png" },
               command = function() BAG_INV:MoveInventory(1) end },
      Text { name = "inv_desc", x = 150, y = 522, w = 500, h = 16, label = "#",
             font = { "fonts/default.mvec", 13, Color(255, 236, 200) }, flags = kHAlignCenter + kVAlignCenter },
      tZVButton {
        name = "DiaryButton", x = 712, y = 516,
        graphics = { "hud/diary_plate.png", "hud/diary_plate_down.png", "hud/diary_plate_hover.png" },
        Bitmap { name = "image0", x = 4, y = 4, image = "hud/diary_book.png", alpha = true },
      },
      SmallButton("return", 10, 520, "#Return"),
      SmallButton("bye", 10, 556, "#Bye"),
      tAnimatedWindow {
        name = "walkdemo_banner", x = 240, y = -50, w = 320, h = 44, desired_x = 240, desired_y = 8, speed = 1,
        accel = 0.3, on_finish = "SetLabel('walkdemo_banner_text', 'Dusk in the bramble hedge')",
        Bitmap { name = "walkdemo_banner_back", image = "dialogs/ribbon.png", alpha = true },
        Text { name = "walkdemo_banner_text", w = kMax, h = kMax, label = "#Evening",
               font = { "fonts/serif.mvec", 20, Color(255, 236, 200) }, flags = kHAlignCenter + kVAlignCenter },
      },
      TOverhud { name = "overhud", w = 800, h = 600 },
    },
    SmallButton("music", 580, 10, "walkdemo_music"),
    Button { name = "leave", x = 690, y = 10, graphics = kLooks, scale = 0.6, close = true,
             Text { name = "label", w = kMax, h = kMax, label = "walkdemo_leave", font = kLabelFont,
                    flags = kHAlignCenter + kVAlignCenter } },
  },
}
RegisterHotkey("@Q", "leave")
RegisterHotkey("@M", "music")
RegisterHotkey("@D", "DiaryButton")
RegisterHotkey("@[", "BAG_INV_left")
RegisterHotkey("@]", "BAG_INV_right")

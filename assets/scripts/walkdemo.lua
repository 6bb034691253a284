-- The walk demo's screen: the game screen showing the scene gWalkDemoScene
-- (none: the scene a start mode loaded), buttons to switch the music off
-- and on (or M) and to leave (or Q), and the inventory strip at the bottom:
-- three slots of the heroine's bag with arrows (or [ and ]) to scroll it.

-- A click on slot `slot` takes that item (or puts the one in use away).
function InventorySlotClick(bag, slot)
  return function() game:UseInventory(bag, slot) end
end

MakeDialog {
  Window {
    name = "walkdemo_panel", w = 800, h = 600,
    -- The game screen ends above the band that holds the strip: moving
    -- onto the strip leaves the game screen.
    TGame { name = "game", w = 800, h = 536, scene = gWalkDemoScene },
    Bitmap { name = "hud_band", y = 536, image = "inv/hud_band.png" },
    Bitmap { name = "inv_tray", x = 300, y = 536, image = "inv/strip_back.png", alpha = true },
    Window {
      name = "inv_area", x = 308, y = 540, w = 168, h = 56,
      tIconStrip { name = "BAG_INV_strip", iconbase = "BAG_INV_obj", ibase_x = 0, igap_x = 56, h = 56,
                   bag = BAG.BAG_INV, visibleicons = 3, maxicons = 16, icongen = InventorySlotClick,
                   font = { "fonts/arial.mvec", 16, Color(255, 244, 220) } },
    },
    Button { name = "inv_left", x = 264, y = 544, graphics = { "inv/arrow_left_idle.png", "inv/arrow_left_down.png",
             "inv/arrow_left_hover.png" }, command = function() BAG_INV:MoveInventory(-1) end },
    Button { name = "inv_right", x = 488, y = 544, graphics = { "inv/arrow_right_idle.png",
             "inv/arrow_right_down.png", "inv/arrow_right_hover.png" },
             command = function() BAG_INV:MoveInventory(1) end },
    Button { name = "music", x = 580, y = 10, graphics = { "title/button_idle.png", "title/button_down.png",
             "title/button_hover.png" }, scale = 0.6,
             Text { name = "label", w = kMax, h = kMax, label = "walkdemo_music",
                    font = { "fonts/default.mvec", 14, Color(255, 244, 220) },
                    flags = kHAlignCenter + kVAlignCenter } },
    Button { name = "leave", x = 690, y = 10, graphics = { "title/button_idle.png", "title/button_down.png",
             "title/button_hover.png" }, scale = 0.6, close = true,
             Text { name = "label", w = kMax, h = kMax, label = "walkdemo_leave",
                    font = { "fonts/default.mvec", 14, Color(255, 244, 220) },
                    flags = kHAlignCenter + kVAlignCenter } },
  },
}
RegisterHotkey("@Q", "leave")
RegisterHotkey("@M", "music")
RegisterHotkey("@[", "inv_left")
RegisterHotkey("@]", "inv_right")

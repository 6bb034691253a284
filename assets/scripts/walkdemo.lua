-- The walk demo's screen: the game screen showing the scene gWalkDemoScene
-- ("walkdemo" unless resuming elsewhere) with its HUD, and buttons to
-- switch the music off and on (or M) and to leave (or Q).
--
-- The HUD, back to front: the bar (HUDBG), its click mask (INTERCEPTSPEC:
-- red where the bar is), the inventory strip's background and arrows, the
-- item description line, the diary button (D; its book pulses while the
-- story flag "flash_diary" is set), "return" and "bye" (shown by the game
-- screen when the scene can be left back, or is in a conversation), a
-- banner that drops in once, and the layer the scene draws above the HUD.
-- Escape pauses.
local kLooks = { "title/button_idle.png", "title/button_down.png", "title/button_hover.png" }
local kLabelFont = { "fonts/default.mvec", 14, Color(255, 244, 220) }

local function SmallButton(name, x, y, label)
  return Button { name = name, x = x, y = y, graphics = kLooks, scale = 0.6,
                  Text { name = "label", w = kMax, h = kMax, label = label, font = kLabelFont,
                         flags = kHAlignCenter + kVAlignCenter } }
end

MakeDialog {
  Window {
    name = "walkdemo_panel", w = 800, h = 600,
    TGame {
      name = "game", w = 800, h = 600, scene = gWalkDemoScene or "walkdemo",
      Window {
        name = "HUDBG", w = 800, h = 600,
        Bitmap { name = "hud_bar", y = 500, image = "hud/hud_bar.png", alpha = true },
      },
      tIntercept { name = "INTERCEPTSPEC", w = 800, h = 100, mask = "hud/hud_mask.png" },
      Bitmap { name = "BAG_INV_bg", x = 150, y = 538, image = "hud/strip_bg.png", alpha = true },
      tZVButton { name = "BAG_INV_left", x = 116, y = 542, graphics = { "hud/arrow_left.png" } },
      tZVButton { name = "BAG_INV_right", x = 656, y = 542, graphics = { "hud/arrow_right.png" } },
      Text { name = "inv_desc", x = 150, y = 522, w = 500, h = 18, label = "#",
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

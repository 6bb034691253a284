-- The pause: the game stands still behind this panel, which slides in from
-- the left. Resume (or Escape, or Enter) slides it out and play goes on;
-- Quit leaves the game for the menus.
local kLooks = { "title/button_idle.png", "title/button_down.png", "title/button_hover.png" }
local kLabelFont = { "fonts/default.mvec", 16, Color(255, 244, 220) }
MakeDialog {
  tTransitionWindow {
    name = "transition", w = 800, h = 600, speed_in = 20, accel_in = 4, speed_out = 20, accel_out = 4,
    Window {
      name = "pause_panel", x = kCenter, y = kCenter, w = 460, h = 240,
      Bitmap { name = "pause_back", image = "dialogs/ok_panel.png", alpha = true },
      Text { name = "pause_title", x = 20, y = 20, w = 420, h = 30, label = "#Paused",
             font = { "fonts/serif.mvec", 26, Color(255, 210, 140) }, flags = kHAlignCenter },
      Text { name = "pause_body", x = 24, y = 70, w = 412, h = 60,
             label = "#The hedge waits for you. Resume to go on, or quit to the menus.",
             font = { "fonts/default.mvec", 15, Color(255, 244, 220) }, flags = kHAlignCenter },
      Button { name = "pause_resume", x = 70, y = 170, graphics = kLooks, scale = 0.8, default = true, cancel = true,
               command = function() PostMessage(CreateNamedMessage(kGeneric, "startclose")) end,
               Text { name = "label", w = kMax, h = kMax, label = "#Resume", font = kLabelFont,
                      flags = kHAlignCenter + kVAlignCenter } },
      Button { name = "pause_quit", x = 250, y = 170, graphics = kLooks, scale = 0.8,
               command = function() SendGameMessage("quit") end,
               Text { name = "label", w = kMax, h = kMax, label = "#Quit", font = kLabelFont,
                      flags = kHAlignCenter + kVAlignCenter } },
    },
  },
}

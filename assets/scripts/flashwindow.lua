-- The window over a full-screen movie: the game is paused behind it. A
-- caption line sits below the picture, and Skip (or Escape) stops the
-- movie; when the movie stops, the game takes this window away.
local kLooks = { "title/button_idle.png", "title/button_down.png", "title/button_hover.png" }
MakeDialog {
  Window {
    name = "flash_panel", w = 800, h = 600,
    Text { name = "flash_caption", x = 100, y = 540, w = 600, h = 24, label = "#A moment from the story...",
           font = { "fonts/default.mvec", 16, Color(255, 244, 220) }, flags = kHAlignCenter },
    Button { name = "flash_skip", x = 690, y = 560, graphics = kLooks, scale = 0.5, cancel = true,
             command = function() StopMovie() end,
             Text { name = "label", w = kMax, h = kMax, label = "#Skip",
                    font = { "fonts/default.mvec", 12, Color(255, 244, 220) },
                    flags = kHAlignCenter + kVAlignCenter } },
  },
}

-- The walk demo's screen: the game screen showing the scene gWalkDemoScene
-- (none: the scene a start mode loaded) and buttons to switch the music off
-- and on (or M) and to leave (or Q).
MakeDialog {
  Window {
    name = "walkdemo_panel", w = 800, h = 600,
    TGame { name = "game", w = 800, h = 600, scene = gWalkDemoScene },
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

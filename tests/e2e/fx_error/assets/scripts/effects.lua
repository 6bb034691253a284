MakeDialog {
  Window {
    name = "fx_panel", x = 0, y = 0, w = 800, h = 600,
    TFXWindow { name = "fx_broken", x = 0, y = 0, w = 400, h = 600, fx = "fx/broken.lua" },
    TFXWindow { name = "fx_missing", x = 0, y = 0, w = 400, h = 600, fx = "fx/missing.lua" },
    TFXWindow { name = "fx_good", x = 400, y = 0, w = 400, h = 600, fx = "fx/good.lua", locx = 200, locy = 300 },
  },
}

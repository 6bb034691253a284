-- The script error box: what went wrong (gDialogTable.title) above the
-- message (gDialogTable.body); OK, Enter or Escape closes it and play goes
-- on.
local kLooks = { "title/button_idle.png", "title/button_down.png", "title/button_hover.png" }
MakeDialog {
  Window {
    name = "ok_panel", x = kCenter, y = kCenter, w = 460, h = 240,
    Bitmap { name = "ok_back", image = "dialogs/ok_panel.png", alpha = true },
    Text { name = "ok_title", x = 20, y = 14, w = 420, h = 28, label = gDialogTable.title,
           font = { "fonts/default.mvec", 20, Color(255, 210, 140) }, flags = kHAlignCenter },
    Text { name = "ok_body", x = 24, y = 50, w = 412, h = 128, label = gDialogTable.body,
           font = { "fonts/default.mvec", 15, Color(255, 244, 220) } },
    Button { name = "ok", x = kCenter, y = 186, graphics = kLooks, scale = 0.8, close = true, default = true,
             cancel = true,
             Text { name = "label", w = kMax, h = kMax, label = "#OK",
                    font = { "fonts/default.mvec", 16, Color(255, 244, 220) },
                    flags = kHAlignCenter + kVAlignCenter } },
  },
}

-- The "about" dialog: any key or click closes it.
MakeDialog {
  Window {
    name = "about_panel", x = kCenter, y = kCenter, w = 420, h = 160,
    Bitmap { name = "about_back", image = "title/panel.png", alpha = true },
    Text { name = "about_text", x = 20, y = 16, w = 380, h = 128, font = { "fonts/default.mvec", 18, Color(255, 244, 220) },
           label = "about_text" },
  },
}

-- The "about" dialog: any key or click closes it. Its title is outlined and
-- turned a little; the story text sits in the middle of the panel.
MakeDialog {
  Window {
    name = "about_panel", x = kCenter, y = kCenter, w = 420, h = 204,
    Bitmap { name = "about_back", y = 44, image = "title/panel.png", alpha = true },
    OutlineText { name = "about_title", x = 40, y = 0, w = 340, h = 48, flags = 5, textangle = -0.07,
                  font = { "fonts/arial.mvec", 34, Color(255, 214, 120), outline_color = Color(70, 30, 8), outline_size = 3 },
                  label = "about_title" },
    zvText { name = "about_text", x = 20, y = 52, w = 380, h = 144, box_flags = 5, clipped = true,
             font = { "fonts/default.mvec", 17, Color(255, 244, 220) }, flags = 1, label = "about_text" },
  },
}

-- The credits roll on a dark panel: any key or click closes it.
MakeDialog {
  Window {
    name = "credits_panel", x = kCenter, y = kCenter, w = 560, h = 440,
    Bitmap { name = "credits_back", image = "title/panel.png", alpha = true, autoscale = true },
    TCredits { name = "credits_roll", x = 20, y = 20, w = 520, h = 400, file = "credits.txt",
               time = 24000, intropause = 1200, columnwidth = 230, columngap = 24,
               font = "fonts/default.mvec", fontsize = 20,
               fontcolor = Color(255, 244, 220), headercolor = Color(255, 214, 120) },
  },
}

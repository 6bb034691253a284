-- The "about" dialog of the demo.
MakeDialog {
  Window { name = "about_panel", x = kCenter, y = kCenter, w = 300, h = 120 },
}

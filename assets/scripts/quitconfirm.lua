-- Asks whether to quit.
MakeDialog {
  Window { name = "quit_panel", x = kCenter, y = kCenter, w = 320, h = 100 },
}

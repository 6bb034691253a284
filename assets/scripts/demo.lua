-- The demo dialog: a panel in the middle of the screen with a title strip
-- and a body.
MakeDialog {
  Window {
    name = "demo_panel", x = kCenter, y = kCenter, w = 400, h = 300,
    Window { name = "demo_title", x = 10, y = 10, w = kMax - 10, h = 40 },
    Window { name = "demo_body", x = 10, y = 60, w = kMax - 10, h = kMax - 10 },
  },
}

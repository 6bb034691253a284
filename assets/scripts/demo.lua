-- The demo dialog: a panel in the middle of the screen with a title strip
-- and a body showing two particle effects: embers rising on the left, and
-- a glimmer on the right that bursts into sparks where it is clicked.
MakeDialog {
  Window {
    name = "demo_panel", x = kCenter, y = kCenter, w = 400, h = 300,
    Window { name = "demo_title", x = 10, y = 10, w = kMax - 10, h = 40 },
    Window { name = "demo_body", x = 10, y = 60, w = kMax - 10, h = kMax - 10 },
    TFXWindow { name = "demo_embers", x = 10, y = 60, w = 180, h = 230, fx = "fx/embers.lua", locx = 90, locy = 215 },
    TFXWindow { name = "demo_sparks", x = 200, y = 60, w = 190, h = 230, fx = "fx/sparkler.lua", locx = 95, locy = 115 },
  },
}

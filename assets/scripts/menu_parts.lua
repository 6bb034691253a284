-- Pieces the settings dialogs share: their fonts, a push button with its
-- label and a check-box row, in the title screen's looks.
kMenuTitleFont = { "fonts/serif.mvec", 34, Color(255, 228, 150) }
kMenuLabelFont = { "fonts/default.mvec", 18, Color(255, 244, 220) }
kMenuSmallFont = { "fonts/default.mvec", 16, Color(235, 225, 250) }
kMenuPushLooks = { "title/button_idle.png", "title/button_down.png", "title/button_hover.png" }
kMenuCheckLooks = { "title/check_off.png", "title/check_on.png", "title/check_off_hover.png",
                    "title/check_on_hover.png" }

-- A push button 160 x 40 with its label (text: a string label).
function MenuPushButton(t)
  t.graphics = kMenuPushLooks
  t.sound = "title/click.ogg"
  t.rolloversound = "title/rollover.ogg"
  table.insert(t, Text { name = t.name .. "_text", w = kMax, h = kMax, label = t.text, font = kMenuLabelFont,
                         flags = kPushButtonAlignment })
  return Button(t)
end

-- A 200 x 32 check box row (kToggle) or choice (kRadio) with its label.
function MenuCheckButton(t, kind)
  t.type = kind or kToggle
  t.graphics = kMenuCheckLooks
  t.sound = "title/click.ogg"
  table.insert(t, Text { name = t.name .. "_text", x = 34, w = 162, h = kMax, label = t.text, font = kMenuSmallFont,
                         flags = kVAlignCenter })
  return Button(t)
end

-- A dialog panel: the title's panel picture stretched to w x h, twice, so
-- that the screen under it hardly shows through.
function MenuPanel(w, h)
  return Window {
    name = "panel", w = w, h = h,
    Bitmap { name = "panel_back", w = w, h = h, image = "title/panel.png", alpha = true, autoscale = true },
    Bitmap { name = "panel_shade", w = w, h = h, image = "title/panel.png", alpha = true, autoscale = true },
  }
end

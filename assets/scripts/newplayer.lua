-- Name entry for a new player: the hint in the field goes at the first key
-- or click, OK shows once something is typed. A name already in use is
-- refused with a line under the field.
ReadFile("scripts/menu_parts.lua")

MakeDialog {
  Window {
    name = "newplayer", x = kCenter, y = kCenter, w = 420, h = 250,
    MenuPanel(420, 250),
    Text { name = "newplayer_title", x = kCenter, y = 14, w = 380, h = 44, label = "newplayer_title",
           font = kMenuTitleFont, flags = kHAlignCenter + kVAlignCenter },
    Text { name = "newplayer_prompt", x = 30, y = 64, w = 360, h = 24, label = "newplayer_prompt", font = kMenuLabelFont },
    Bitmap { name = "newplayer_field", x = 95, y = 96, image = "title/field.png", alpha = true },
    TextEdit { name = "newplayer_name", x = 103, y = 97, w = 216, h = 28, length = 16, utf8 = true,
               label = GetString("newplayer_hint"), clearinitial = true, enablewindow = "newplayer_ok",
               font = kMenuLabelFont, flags = kVAlignCenter },
    Text { name = "newplayer_status", x = 30, y = 134, w = 360, h = 24, label = "", font = kMenuSmallFont,
           flags = kHAlignCenter },
    MenuPushButton { name = "newplayer_ok", x = 40, y = 180, text = "dialog_ok", default = true },
    MenuPushButton { name = "newplayer_cancel", x = 220, y = 180, text = "dialog_cancel", cancel = true },
  },
}
-- Nothing typed yet: nothing to confirm.
EnableWindow("newplayer_ok", false)
RealSetFocus("newplayer_name")

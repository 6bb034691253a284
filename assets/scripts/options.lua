-- The options dialog: full screen and sound on or off take effect at once;
-- the level sliders are heard while they move (a sample plays when one is
-- let go). OK keeps the levels and speeds, Cancel (or Escape) goes back to
-- the stored ones.
ReadFile("scripts/menu_parts.lua")

local function Slider(name, y)
  return TSlider { name = name, x = 200, y = y + 6, w = 220, h = 20, hslider = true, railtop = "title/rail_end.png",
                   railmid = "title/rail_mid.png", railbot = "title/rail_end.png", sliderimage = "title/thumb.png",
                   sliderrollimage = "title/thumb_hover.png" }
end

local function SliderLabel(name, y, label)
  return Text { name = name, x = 30, y = y, w = 160, h = 32, label = label, font = kMenuLabelFont, flags = kVAlignCenter }
end

MakeDialog {
  TOptions {
    name = "options", x = kCenter, y = kCenter, w = 460, h = 430,
    MenuPanel(460, 430),
    Text { name = "options_title", x = kCenter, y = 14, w = 400, h = 44, label = "options_title",
           font = kMenuTitleFont, flags = kHAlignCenter + kVAlignCenter },
    MenuCheckButton { name = "fullscreen", x = 30, y = 70, text = "options_fullscreen" },
    MenuCheckButton { name = "mutebox", x = 240, y = 70, text = "options_mute" },
    SliderLabel("sfxlabel", 116, "options_effects"), Slider("sfxlevelslider", 116),
    SliderLabel("musiclabel", 156, "options_music"), Slider("musiclevelslider", 156),
    SliderLabel("voxlabel", 196, "options_voices"), Slider("voxlevelslider", 196),
    SliderLabel("walklabel", 236, "options_walk"), Slider("walkspeedslider", 236),
    SliderLabel("talklabel", 276, "options_talk"), Slider("talkspeedslider", 276),
    Text { name = "options_hint", x = 30, y = 314, w = 400, h = 40, label = "options_hint", font = kMenuSmallFont },
    MenuPushButton { name = "options_ok", x = 50, y = 366, text = "dialog_ok", default = true },
    MenuPushButton { name = "options_cancel", x = 250, y = 366, text = "dialog_cancel", cancel = true },
  },
}

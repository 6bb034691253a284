-- The scene chooser (cheat mode): a radio button per scene of the scene
-- list (up to eight), filled by UpdateSceneList when the chooser is made;
-- Go (or Enter) enters the chosen scene as a new game, Back (or Escape)
-- closes it.
local kLabelFont = { "fonts/default.mvec", 18, Color(255, 244, 220) }
local kPushLooks = { "title/button_idle.png", "title/button_down.png", "title/button_hover.png" }
local kRadioLooks = { "title/radio_off.png", "title/radio_on.png", "title/radio_off_hover.png",
                      "title/radio_on_hover.png" }
local kMaxScenes = 8

-- Called by the chooser with the selected index, the scene count and the
-- labels: shows a button for each scene and turns the selected one on.
function UpdateSceneList(selected, count, labels)
  for i = 0, kMaxScenes - 1 do
    local name = "button" .. i
    if i < count then
      SetLabel(name .. "_label", labels[i + 1])
      SetButtonToggleState(name, i == selected)
    end
    EnableWindow(name, i < count)
  end
end

local buttons = { name = "chooser", x = 200, y = 110, w = 440, h = 300, BeginGroup() }
for i = 0, kMaxScenes - 1 do
  table.insert(buttons, Button { name = "button" .. i, y = i * 36, type = kRadio, graphics = kRadioLooks,
                                 sound = "title/click.ogg",
                                 Text { name = "button" .. i .. "_label", x = 34, w = 400, h = kMax,
                                        label = "", font = kLabelFont, flags = kVAlignCenter } })
end

MakeDialog {
  Window {
    name = "scenes_panel", w = 800, h = 600,
    Bitmap { name = "scenes_back", image = "title/background.png", autoscale = true },
    Text { name = "scenes_head", x = kCenter, y = 40, w = 520, h = 36, label = "menu_scenes_head",
           font = { "fonts/default.mvec", 24, Color(255, 228, 150) }, flags = kHAlignCenter },
    TChooseScene(buttons),
    Button { name = "go", x = 220, y = 420, graphics = kPushLooks, default = true,
             Text { name = "label", w = kMax, h = kMax, label = "menu_go", font = kLabelFont,
                    flags = kPushButtonAlignment } },
    Button { name = "back", x = 420, y = 420, graphics = kPushLooks, cancel = true,
             Text { name = "label", w = kMax, h = kMax, label = "menu_back", font = kLabelFont,
                    flags = kPushButtonAlignment } },
  },
}

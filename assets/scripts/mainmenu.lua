-- The main menu: the game's first screen. The buttons on the left play
-- (New game, Resume, Load game) and look after the player (Options, Change
-- player); the right column holds the demos and the extras. Each button
-- answers to the first letter of its label (Widgets to T, the scene chooser
-- to S in cheat mode). Pointing at the lantern or the title shows a line
-- about it; embers drift up behind the hedge.
local kLabelFont = { "fonts/default.mvec", 18, Color(255, 244, 220) }
local kSmallFont = { "fonts/default.mvec", 16, Color(235, 225, 250) }
local kPushLooks = { "title/button_idle.png", "title/button_down.png", "title/button_hover.png" }

-- A push button 160 x 40 with its label.
local function PushButton(t)
  t.graphics = kPushLooks
  t.sound = "title/click.ogg"
  t.rolloversound = "title/rollover.ogg"
  table.insert(t, Text { name = "label", w = kMax, h = kMax, label = t.text, font = kLabelFont,
                         flags = kPushButtonAlignment })
  return Button(t)
end

MakeDialog {
  TMainMenu {
    name = "mainmenu_panel", w = 800, h = 600,
    Bitmap { name = "background", image = "title/background.png", autoscale = true },
    tMenuParty { name = "menu_embers", x = 520, y = 200, w = 280, h = 400, file = "fx/embers.lua",
                 px = 140, py = 330 },
    Text { name = "title", x = kCenter, y = 24, w = 600, h = 90, label = "title_name",
           font = { "fonts/serif.mvec", 72, Color(255, 228, 150) }, flags = kHAlignCenter + kVAlignCenter },
    Text { name = "welcome", x = kCenter, y = 112, w = 600, h = 30, label = "", font = kLabelFont,
           flags = kHAlignCenter },

    PushButton { name = "newgame", x = 70, y = 160, text = "menu_newgame", default = true },
    PushButton { name = "resume_game", x = 70, y = 210, text = "menu_resume" },
    PushButton { name = "load_game", x = 70, y = 260, text = "menu_load" },
    PushButton { name = "options", x = 70, y = 310, text = "menu_options" },
    PushButton { name = "changeplayer", x = 70, y = 360, text = "menu_changeplayer" },
    PushButton { name = "credits", x = 70, y = 410, text = "title_credits" },
    PushButton { name = "quit", x = 70, y = 460, text = "title_quit", close = true },

    PushButton { name = "walkdemo", x = 320, y = 160, text = "title_walkdemo" },
    PushButton { name = "widgets", x = 320, y = 210, text = "menu_widgets" },
    PushButton { name = "diary", x = 320, y = 260, text = "title_diary" },
    PushButton { name = "about", x = 320, y = 310, text = "title_about" },
    PushButton { name = "scenes", x = 320, y = 360, text = "menu_scenes" },
    -- Shown only when the cross-sell catalogue ("xsell/xsell.xml") exists.
    PushButton { name = "moregames", x = 320, y = 410, text = "menu_moregames" },
    PushButton { name = "garden", x = 320, y = 460, text = "title_garden" },

    -- Hot-spots: the line below tells what the pointer rests on.
    Text { name = "hint", x = kCenter, y = 520, w = 720, h = 30, label = "", font = kSmallFont,
           flags = kHAlignCenter + kVAlignCenter },
    RolloverWindow { name = "lantern_spot", x = 600, y = 420, w = 120, h = 140, activate = "hint",
                     text = GetString("menu_hint_embers") },
    RolloverWindow { name = "title_spot", x = 200, y = 24, w = 400, h = 90, activate = "hint",
                     text = GetString("menu_hint_title") },
    Text { name = "status", x = kCenter, y = 552, w = 720, h = 36, font = kLabelFont,
           flags = kHAlignCenter + kVAlignCenter, label = "" },
  },
}
EnableWindow("hint", false)
-- The scene chooser is for testers: cheat mode only.
EnableWindow("scenes", IsCheatMode())
RegisterHotkey("@N", "newgame")
RegisterHotkey("@R", "resume_game")
RegisterHotkey("@L", "load_game")
RegisterHotkey("@O", "options")
RegisterHotkey("@P", "changeplayer")
RegisterHotkey("@C", "credits")
RegisterHotkey("@Q", "quit")
RegisterHotkey("@W", "walkdemo")
RegisterHotkey("@G", "garden")
RegisterHotkey("@T", "widgets")
RegisterHotkey("@D", "diary")
RegisterHotkey("@A", "about")
if IsCheatMode() then
  RegisterHotkey("@S", "scenes")
end
SetLabel("status", gMenuStatus or "")

-- The player chooser: one choice per player (the first ten), the current one
-- ticked. Play makes the ticked player current, New player asks for a name,
-- Delete removes the ticked player.
ReadFile("scripts/menu_parts.lua")

-- Called by the chooser when it opens and on every SetPlayerChoices():
-- shows a choice per name and ticks the current player's.
function UpdatePlayerChoices(current, count, names)
  local shown = table.getn(names)
  -- The title screen's status line names the current player.
  gPlayerName = names[current + 1]
  for i = 0, 9 do
    local button = "button" .. i
    if i < shown then
      SetLabel(button .. "_text", names[i + 1])
      EnableWindow(button, true)
    else
      EnableWindow(button, false)
    end
    SetButtonToggleState(button, i == current)
  end
  EnableWindow("chooser_play", shown > 0)
  EnableWindow("chooser_delete", shown > 0)
  if count == 0 then
    SetLabel("chooser_status", GetString("chooser_none"))
  elseif count > shown then
    SetLabel("chooser_status", GetString("chooser_more", count - shown))
  else
    SetLabel("chooser_status", "")
  end
end

local choices = {
  name = "chooser", x = kCenter, y = kCenter, w = 480, h = 420,
  MenuPanel(480, 420),
  Text { name = "chooser_title", x = kCenter, y = 14, w = 420, h = 44, label = "chooser_title",
         font = kMenuTitleFont, flags = kHAlignCenter + kVAlignCenter },
  BeginGroup(),
}
for i = 0, 9 do
  local column = 0
  if i >= 5 then column = 1 end
  table.insert(choices, MenuCheckButton({ name = "button" .. i, x = 30 + column * 220, y = 70 + (i - column * 5) * 40,
                                          text = "" }, kRadio))
end
table.insert(choices, Text { name = "chooser_status", x = 30, y = 276, w = 420, h = 24, label = "",
                             font = kMenuSmallFont, flags = kHAlignCenter })
table.insert(choices, MenuPushButton { name = "chooser_play", x = 70, y = 306, text = "chooser_play", default = true })
table.insert(choices, MenuPushButton { name = "chooser_new", x = 250, y = 306, text = "chooser_new" })
table.insert(choices, MenuPushButton { name = "chooser_delete", x = 70, y = 356, text = "chooser_delete" })
table.insert(choices, MenuPushButton { name = "chooser_close", x = 250, y = 356, text = "dialog_close", cancel = true })

MakeDialog { TChoosePlayer(choices) }

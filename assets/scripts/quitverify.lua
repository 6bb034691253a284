-- Run when the player closes the game window: Y quits, any other key or a
-- click goes back to the game.
local answer = RunDialog("scripts/quitconfirm.lua", function(msg)
  if msg.type == kPressAnyKey then
    if msg.name == "raw:Y" then
      return "yes"
    end
    return "no"
  end
end)
if answer == "yes" then
  QuitGame()
end

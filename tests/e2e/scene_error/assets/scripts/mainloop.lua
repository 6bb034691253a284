-- Opens a game screen on a scene whose script does not compile and keeps
-- taking input: Q closes the game screen, so a later key shows the main
-- script still runs.
return function()
  local id = PushModal("scripts/game.lua")
  ReadFile("scripts/game.lua")
  while true do
    local msg = WaitForMessage()
    if msg ~= nil and msg.type == kPressAnyKey and msg.name == "raw:Q" then
      PopModal(id)
      break
    end
  end
  while true do
    WaitForMessage()
  end
end

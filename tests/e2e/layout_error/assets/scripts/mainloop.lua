-- Opens a dialog whose layout script fails half-way and keeps waiting in
-- it: Q closes the dialog, so a later key shows the main script still runs.
return function()
  local id = PushModal("scripts/broken.lua")
  ReadFile("scripts/broken.lua")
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

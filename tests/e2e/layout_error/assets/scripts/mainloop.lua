-- Opens a dialog whose layout script fails half-way.
return function()
  DoModal("scripts/broken.lua")
end

-- A dialog with a broken and a missing effect beside a working one.
return function()
  DoModal("scripts/effects.lua")
end

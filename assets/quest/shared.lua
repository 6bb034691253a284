-- Runs in every scene's script state before the scene's own script.

-- Sends `actor` walking by (dx, dy) from where it stands.
function Nudge(actor, dx, dy)
  local p = actor:GetPosition()
  actor:WalkToXY({ x = p.x + dx, y = p.y + dy })
end

-- The actor list is never closed.
scene_spec = {
  actorlist = {
    { name = "nobody" },

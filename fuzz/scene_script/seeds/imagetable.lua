scene_spec = {
  atlas = { "missing_atlas.xml" },
  bg_image = { "walkdemo_floor.png", { "lamp.png", -1, blend = 1 }, { "lamp.png", -2 }, { "" } },
  ground = "walkdemo_ground",
  actorlist = {
    { name = "a", anim = "heroine.lua", command = function(self)
        self:SetMode(MODE.FOLLOWCLICKS)
        self:JumpToNamedPoint("start")
        local r = coroutine.yield(RESUME.ON_DELAY, 2, RESUME.ON_CLICK)
        self:WalkTo("door")
        coroutine.yield(RESUME.ON_WALKTO)
        self:Expire()
      end },
    { name = "lamp", image = "lamp.png", halo = "lamp_zone", hotspot = { x = 30, y = 236 },
      command = function(self) self:JumpToPoint({ x = 250, y = 330 }) end,
      on_click = function(actor, obj) return 1 end },
    { name = "a", image = "lamp.png" },
  },
}

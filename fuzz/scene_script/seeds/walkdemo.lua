-- The walk demo: a courtyard with a pond and a lamp post. Click on the
-- floor and the heroine walks there, around the pond; she is smaller at the
-- back of the courtyard and passes behind the lamp above its foot.
scene_spec = {
  bg_image = "walkdemo_floor.png",
  ground = "walkdemo_ground",
  actorlist = {
    {
      name = "heroine",
      anim = "heroine.lua",
      command = function(self)
        self:SetMode(MODE.FOLLOWCLICKS)
        self:AddFlag(AFLAG.AFLAG_SCALE_BY_Y + AFLAG.AFLAG_X_FLIPPABLE)
        self:SetDepthMode(DEPTH.DEPTH_BY_Y)
        self:SetWalkSpeed(3)
        scene:SetRoomScale(230, 590, 0.5, 1)
        self:JumpToNamedPoint("start")
        self:FaceNow(DIR.S)
      end,
    },
    {
      name = "lamp",
      image = "lamp.png",
      halo = "lamp_zone",
      hotspot = { x = 30, y = 236 },
      command = function(self)
        self:JumpToPoint({ x = 250, y = 330 })
        self:SetDepthMode(DEPTH.DEPTH_BY_Y)
      end,
      on_arrive = function(actor, lamp)
        actor:FaceActor(lamp)
      end,
    },
  },
}

-- The arrow keys nudge the heroine a little.
local kNudge = { [ZVKEY.ARROW_UP] = { 0, -40 }, [ZVKEY.ARROW_DOWN] = { 0, 40 },
                 [ZVKEY.ARROW_LEFT] = { -40, 0 }, [ZVKEY.ARROW_RIGHT] = { 40, 0 } }
function on_key(key)
  local d = kNudge[key]
  if d then
    Nudge(scene.heroine, d[1], d[2])
  end
end

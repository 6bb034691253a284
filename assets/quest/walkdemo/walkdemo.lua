-- The walk demo: a courtyard with a pond and a lamp post. Click on the
-- floor and the heroine walks there, around the pond; she is smaller at the
-- back of the courtyard and passes behind the lamp above its foot. Reaching
-- the lamp post, she greets it in a speech bubble and the lamp answers in a
-- mirrored bubble that hangs below its lantern (there is no room above it).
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
        -- Her mouth is at the top of her head (scaled with her); the bubble
        -- turns round when she faces left and hangs down near the top.
        self:ModifySaySpec({
          mouth_in_actor = { x = 0, y = -112 },
          bubble = BUBBLE.BUBBLE_SHOW + BUBBLE.BUBBLE_AUTOFLIP + BUBBLE.BUBBLE_AUTOVFLIP,
          outline_size = 2, outline_color = { r = 0, g = 0, b = 0, a = 1 },
        })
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
        self:ModifySaySpec({
          mouth_in_actor = { x = 24, y = -160 },
          bubble = BUBBLE.BUBBLE_SHOW + BUBBLE.BUBBLE_FORCEFLIP + BUBBLE.BUBBLE_AUTOVFLIP,
          color = { r = 1, g = 0.92, b = 0.6, a = 1 },
        })
      end,
      on_arrive = function(actor, lamp)
        actor:FaceActor(lamp)
        -- The conversation runs as the lamp's procedure: she speaks, the lamp
        -- waits until she is done and answers.
        lamp:StartProc(function(self)
          actor:SayRaw("Good evening, lamp!", 90)
          coroutine.yield(RESUME.ON_DELAY, 100)
          self:SayRaw("Good evening! Mind the pond on your way back; it is darker than it looks.", 150)
        end)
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

-- The walk demo: a courtyard with a pond, a lamp post and a flower. Click on
-- the floor and the heroine walks there, around the pond; she is smaller at
-- the back of the courtyard and passes behind the lamp above its foot.
-- Reaching the lamp post, she greets it in a speech bubble and the lamp
-- answers in a mirrored bubble that hangs below its lantern (there is no room
-- above it). A hedgehog pedlar hands out four things for the inventory strip
-- and answers when one of them is used on him. A tune loops while the scene is shown (it goes on when the scene
-- is loaded again; a scene loaded without the game's sound channels plays
-- none).
if sfx then
  sfx:SetMusic("audio/music/walkdemo_loop.ogg", true)
end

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
        -- The lantern's glow, drawn above everything in the courtyard.
        self:SetPartyOffset({ x = 0, y = -211 })
        self:LoadPartyDepth("lamp_glow.lua", 700)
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
    {
      -- A flower in a pot: it lights up under the pointer; when the heroine
      -- reaches it, it opens a moment later and closes again after a while.
      -- While it is open, clicks on it are ignored.
      name = "flower",
      image = "flower_bud.png",
      halo = "flower_zone",
      hotspot = { x = 32, y = 78 },
      command = function(self)
        self:JumpToPoint({ x = 650, y = 290 })
        self:SetDepthMode(DEPTH.DEPTH_BY_Y)
      end,
      point_at_fn = function(self, on)
        if on then
          self:SetTint({ r = 1, g = 1, b = 0.55, a = 1 })
        else
          self:SetTint({ r = 1, g = 1, b = 1, a = 1 })
        end
      end,
      on_click = function(actor, flower)
        if flower.open then
          return RESPONSE.IGNORE
        end
      end,
      on_arrive = function(actor, flower)
        actor:FaceActor(flower)
        flower.open = true
        flower:StartProc(function(self)
          coroutine.yield(RESUME.ON_DELAY, 20)
          self:LoadImage("flower_open.png")
          coroutine.yield(RESUME.ON_DELAY, 300)
          self:LoadImage("flower_bud.png")
          self.open = nil
        end)
      end,
    },
    {
      -- Rings on the water where a click fell into the pond.
      name = "ripple",
      image = "ripple.png",
      hotspot = { x = 48, y = 18 },
      command = function(self)
        self:SetDepthValue(2)
        self:SetAlpha(0)
      end,
    },
    {
      -- Clicks that cannot be reached: the hedge and the sky are refused,
      -- a click into the pond sends rings over the water and the heroine
      -- to its rim.
      name = "EDGE",
      on_click = function(actor, edge)
        local p = scene:GetClickedAtWorld()
        if p.y < 230 then
          return RESPONSE.IGNORE
        end
        local dx, dy = (p.x - 470) / 118, (p.y - 430) / 51
        if dx * dx + dy * dy <= 1 then
          Ripple(scene.ripple, p)
        end
      end,
    },
    {
      -- A hedgehog pedlar: at each visit he hands the heroine the next of
      -- his four things, which appear in the inventory strip. Take one from
      -- the strip (the pointer becomes the item) and click him with it: he
      -- answers with a recorded line, then with one that has no recording.
      name = "pedlar",
      image = "pedlar.png",
      halo = "pedlar_zone",
      hotspot = { x = 45, y = 112 },
      command = function(self)
        self:JumpToPoint({ x = 650, y = 470 })
        self:SetDepthMode(DEPTH.DEPTH_BY_Y)
        self:ModifySaySpec({
          mouth_in_actor = { x = 0, y = -70 },
          bubble = BUBBLE.BUBBLE_SHOW + BUBBLE.BUBBLE_FORCEFLIP + BUBBLE.BUBBLE_AUTOVFLIP,
          color = { r = 0.85, g = 1, b = 0.8, a = 1 },
        })
      end,
      on_arrive = function(actor, pedlar)
        actor:FaceActor(pedlar)
        local given = game:Get("pedlar_given")
        local item = kPedlarItems[given + 1]
        if not item then
          pedlar:Say("pedlar_empty", 150)
          return
        end
        BAG_INV:AddInventory(item.desc)
        game:Set("pedlar_given", given + 1)
        -- Kept with the saved game, so the items come back next time.
        game:SaveGame()
        pedlar:SayRaw(item.words, 120)
      end,
      on_use_inv = function(item, actor, pedlar)
        actor:FaceActor(pedlar)
        game:ClearInvUsage()
        pedlar:StartProc(function(self)
          self:Say("pedlar_thanks", 400)
          coroutine.yield(RESUME.ON_VOXDONE)
          self:Say("pedlar_after", 150)
        end)
        return RESPONSE.INV_HANDLED
      end,
    },
    {
      -- A compass from the HUD pieces, fixed in the screen's corner (above
      -- the band of the inventory strip).
      name = "compass",
      image = "compass",
      command = function(self)
        self:AddFlag(AFLAG.AFLAG_FIXED_SCREEN)
        self:SetDepthMode(DEPTH.DEPTH_FRONTMOST)
        self:JumpToPoint({ x = 40, y = 496 })
      end,
    },
  },
}

-- What the pedlar hands out, in order: the item description and his words.
local function PedlarItem(key, words)
  return {
    desc = { key = key, text = "inv_" .. key, bar_anim = "inv/" .. key, cursor = "inv/" .. key .. "_cursor",
             cursor_hot = { x = 16, y = 16 } },
    words = words,
  }
end
kPedlarItems = {
  PedlarItem("pebble", "Here, a pebble from the brook."),
  PedlarItem("feather", "Take this feather, too."),
  PedlarItem("acorn", "An acorn, for luck."),
  PedlarItem("key", "And my last thing: a little key."),
}

-- Spreads rings from `p` over 30 updates, fading as they grow.
function Ripple(ripple, p)
  ripple:JumpToPoint(p)
  ripple:StartProc(function(self)
    for i = 0, 15 do
      self:SetScale(0.4 + i * 0.06)
      self:SetAlpha(1 - i / 15)
      coroutine.yield(RESUME.ON_DELAY, 2)
    end
  end)
end

-- The arrow keys nudge the heroine a little.
local kNudge = { [ZVKEY.ARROW_UP] = { 0, -40 }, [ZVKEY.ARROW_DOWN] = { 0, 40 },
                 [ZVKEY.ARROW_LEFT] = { -40, 0 }, [ZVKEY.ARROW_RIGHT] = { 40, 0 } }
function on_key(key)
  local d = kNudge[key]
  if d then
    Nudge(scene.heroine, d[1], d[2])
  end
end

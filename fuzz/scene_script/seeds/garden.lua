-- The garden: a lawn twice as wide as the screen (its picture is cut into
-- two tiles), so the view follows the heroine as she walks east. The
-- gardener (his name shows under the pointer) greets her when she reaches
-- him and offers two questions; the answer depends on the one chosen. At
-- the east end the gate opens, the garden fades to black and the shed is
-- loaded in its place.
if sfx then
  sfx:SetMusic("audio/music/walkdemo_loop.ogg", true)
end

-- Coming back from the shed she stands inside the gate, and the garden
-- fades in.
local fromShed = game ~= nil and game:Get("garden_from_shed") == 1

scene_spec = {
  bg_image = "quest/garden/garden_bg.png",
  ground = "quest/garden/garden_ground",
  actorlist = {
    {
      name = "heroine",
      anim = "quest/walkdemo/heroine.lua",
      command = function(self)
        self:SetMode(MODE.FOLLOWCLICKS)
        self:AddFlag(AFLAG.AFLAG_SCALE_BY_Y + AFLAG.AFLAG_X_FLIPPABLE)
        self:SetDepthMode(DEPTH.DEPTH_BY_Y)
        self:SetWalkSpeed(4)
        scene:SetRoomScale(350, 590, 0.9, 1.2)
        -- The view scrolls once she is within 300 pixels of its side.
        scene:SetCameraMargin({ x = 300, y = 140 })
        self:ModifySaySpec({
          mouth_in_actor = { x = 0, y = -118 },
          bubble = BUBBLE.BUBBLE_SHOW + BUBBLE.BUBBLE_AUTOFLIP + BUBBLE.BUBBLE_AUTOVFLIP,
          outline_size = 2, outline_color = { r = 0, g = 0, b = 0, a = 1 },
        })
        -- The choices show over the dark hedge, clear of the HUD below.
        scene:ModifySaySpec({ box = { x = 70, y = 225, w = 660, h = 80 } })
        if fromShed then
          game:Set("garden_from_shed", 0)
          self:JumpToNamedPoint("from_shed")
          self:FaceNow(DIR.SW)
          scene:SetFadeColor({ r = 0, g = 0, b = 0, a = 1 })
          scene:SetFadeTarget({ r = 0, g = 0, b = 0, a = 0 })
          coroutine.yield(RESUME.ON_FADE)
          self:Say("HEROINE_BACK", 90)
        else
          self:JumpToNamedPoint("start")
          self:FaceNow(DIR.E)
        end
      end,
    },
    {
      name = "gardener",
      image = "quest/garden/gardener.png",
      halo = "quest/garden/gardener_zone",
      hotspot = { x = 45, y = 166 },
      point_at_name = "GARDENER_NAME",
      command = function(self)
        self:JumpToPoint({ x = 900, y = 430 })
        self:SetDepthMode(DEPTH.DEPTH_BY_Y)
        self:ModifySaySpec({
          mouth_in_actor = { x = 0, y = -150 },
          bubble = BUBBLE.BUBBLE_SHOW + BUBBLE.BUBBLE_FORCEFLIP + BUBBLE.BUBBLE_AUTOVFLIP,
          color = { r = 0.85, g = 1, b = 0.8, a = 1 },
        })
      end,
      on_arrive = function(actor, gardener)
        actor:FaceActor(gardener)
        gardener:StartProc(function(self)
          -- The player waits for the talk to end.
          scene:SetMode(MODE.DIALOG)
          self:Say("GARDENER_HELLO", 110)
          coroutine.yield(RESUME.ON_DELAY, 110)
          -- His next line is the choices; the procedure waits for a click
          -- on one of them.
          scene:ConversationMode(self)
          self:Say("GARDENER_CHOICES", 0)
          coroutine.yield(RESUME.ON_CHOICE)
          scene:ConversationMode(false)
          local choice = game and game:GetString("conv") or ""
          if choice == "gate" then
            self:Say("GARDENER_GATE", 150)
          else
            self:Say("GARDENER_FLOWERS", 150)
          end
          coroutine.yield(RESUME.ON_DELAY, 150)
          scene:SetMode(MODE.NONE)
        end)
      end,
    },
    {
      name = "gate",
      image = "quest/garden/gate.png",
      halo = "quest/garden/gate_zone",
      hotspot = { x = 70, y = 116 },
      point_at_name = "GATE_NAME",
      command = function(self)
        self:JumpToPoint({ x = 1480, y = 346 })
        self:SetDepthMode(DEPTH.DEPTH_BY_Y)
      end,
      on_arrive = function(actor, gate)
        actor:FaceActor(gate)
        actor:SetMode(MODE.CUTSCENE)
        gate:StartProc(function(self)
          self:LoadImage("quest/garden/gate_open.png")
          coroutine.yield(RESUME.ON_DELAY, 20)
          -- The garden and its tune fade out; the shed takes its place.
          scene:SetMusicVolumeTarget(0)
          scene:SetFadeTarget({ r = 0, g = 0, b = 0, a = 1 })
          coroutine.yield(RESUME.ON_FADE)
          scene:ChainTo("shed")
        end)
      end,
    },
  },
}

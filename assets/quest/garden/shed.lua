-- The shed: it fades in, and Moss the cat on the workbench greets the
-- heroine. The open door on the west wall leads back to the garden (the
-- shed fades out and the garden is loaded with her inside its gate).
scene_spec = {
  bg_image = "shed_bg.png",
  ground = "shed_ground",
  actorlist = {
    {
      name = "heroine",
      anim = "quest/walkdemo/heroine.lua",
      command = function(self)
        self:SetMode(MODE.FOLLOWCLICKS)
        self:AddFlag(AFLAG.AFLAG_SCALE_BY_Y + AFLAG.AFLAG_X_FLIPPABLE)
        self:SetDepthMode(DEPTH.DEPTH_BY_Y)
        self:SetWalkSpeed(4)
        scene:SetRoomScale(405, 590, 0.95, 1.15)
        self:ModifySaySpec({
          mouth_in_actor = { x = 0, y = -118 },
          bubble = BUBBLE.BUBBLE_SHOW + BUBBLE.BUBBLE_AUTOFLIP + BUBBLE.BUBBLE_AUTOVFLIP,
          outline_size = 2, outline_color = { r = 0, g = 0, b = 0, a = 1 },
        })
        self:JumpToNamedPoint("start")
        self:FaceNow(DIR.E)
        scene:SetFadeColor({ r = 0, g = 0, b = 0, a = 1 })
        scene:SetFadeTarget({ r = 0, g = 0, b = 0, a = 0 })
        coroutine.yield(RESUME.ON_FADE)
        scene.moss:Say("CAT_HELLO", 120)
      end,
    },
    {
      name = "moss",
      image = "cat.png",
      halo = "cat_zone",
      hotspot = { x = 35, y = 58 },
      point_at_name = "CAT_NAME",
      command = function(self)
        self:JumpToPoint({ x = 410, y = 300 })
        self:SetDepthValue(300)
        self:ModifySaySpec({
          mouth_in_actor = { x = 0, y = -50 },
          bubble = BUBBLE.BUBBLE_SHOW + BUBBLE.BUBBLE_AUTOVFLIP,
          color = { r = 0.85, g = 0.9, b = 1, a = 1 },
        })
      end,
      on_arrive = function(actor, cat)
        actor:FaceActor(cat)
        cat:StartProc(function(self)
          actor:Say("HEROINE_CAT", 80)
          coroutine.yield(RESUME.ON_DELAY, 90)
          self:Say("CAT_REPLY", 120)
        end)
      end,
    },
    {
      -- The doorway (part of the picture): an actor of zone only, at the
      -- origin, so its zone is in the shed's own pixels.
      name = "door",
      halo = "door_zone",
      -- The tooltip comes from the shared strings.
      point_at_name = "TO_GARDEN",
      on_arrive = function(actor, door)
        actor:SetMode(MODE.CUTSCENE)
        door:StartProc(function(self)
          scene:SetFadeTarget({ r = 0, g = 0, b = 0, a = 1 })
          coroutine.yield(RESUME.ON_FADE)
          if game then
            game:Set("garden_from_shed", 1)
          end
          scene:ChainTo("garden")
        end)
      end,
    },
  },
}

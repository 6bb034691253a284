-- The heroine's animations: standing and walking toward N, NW, W, SW and S.
-- East-facing ones come from mirroring the west-facing ones (AFLAG_X_FLIPPABLE).
-- `walkspeed` is set by the engine before each play: the walk cycle keeps pace
-- with the player's walking speed.
local kSheet = "quest/walkdemo/heroine.xml"

function DoStandN()
  Load(kSheet)
  frames { 1 }
end

function DoWalkN()
  Load(kSheet)
  delay(130 / walkspeed)
  while true do
    frames { 2, 3, 4, 5 }
  end
end

function DoStandNW()
  Load(kSheet)
  frames { 6 }
end

function DoWalkNW()
  Load(kSheet)
  delay(130 / walkspeed)
  while true do
    frames { 7, 8, 9, 10 }
  end
end

function DoStandW()
  Load(kSheet)
  frames { 11 }
end

function DoWalkW()
  Load(kSheet)
  delay(130 / walkspeed)
  while true do
    frames { 12, 13, 14, 15 }
  end
end

function DoStandSW()
  Load(kSheet)
  frames { 16 }
end

function DoWalkSW()
  Load(kSheet)
  delay(130 / walkspeed)
  while true do
    frames { 17, 18, 19, 20 }
  end
end

function DoStandS()
  Load(kSheet)
  frames { 21 }
end

function DoWalkS()
  Load(kSheet)
  delay(130 / walkspeed)
  while true do
    frames { 22, 23, 24, 25 }
  end
end

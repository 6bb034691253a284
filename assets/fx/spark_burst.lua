-- A burst of sparks flying out from the emitter. Each spark shows the
-- frames of the spark sheet from big to tiny as it falls and fades; the
-- effect is done once it has burst.
SetTexture("spark_sheet.xml")
SetBlendMode(kBlendAdditiveAlpha)
SetNumParticles(48)
SetUpGravity(260)
pAge = Allocate(1)

pPosition:Init(dLocus)
pVelocity:Init(f2dRadius(fRange(70, 210)))
pColor:Init(fPick(Color(1, 0.9, 0.45, 1), Color(1, 0.6, 0.2, 1), Color(1, 1, 0.85, 1)))
pScale:Init(fRange(0.7, 1.2))

pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pFrame:Anim(fFade(pAge, 0, 0.9, 3.99))
pColor:Anim(fAlpha(pColor, fFade(pAge, 1, 0.5, 1, 0.4, 0)))
Anim(fExpire(fLess(0.9, pAge)))

local burst = true
function Update(seconds)
  if burst then
    burst = false
    Spawn(48)
    Done()
  end
end

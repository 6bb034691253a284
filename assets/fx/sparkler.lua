-- A slow glimmer of small stars around the emitter. A click on the effect
-- sends a spark burst from the point clicked.
SetTexture("ember.png")
SetBlendMode(kBlendAdditiveAlpha)
SetNumParticles(60)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(dLocus + f2dRadius(fRange(10, 70)))
pLife:Init(fRange(0.8, 1.6))
pColor:Init(fPick(Color(0.6, 0.8, 1, 1), Color(1, 1, 1, 1), Color(1, 0.85, 0.5, 1)))

pAge:Anim(pAge + fTimeScale(1))
pScale:Anim(fFade(pAge / pLife, 0.2, 0.5, 0.8, 0.5, 0.2))
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.3, 1, 0.7, 0)))
Anim(fExpire(fLess(pLife, pAge)))

local generator = NewParticleGenerator()
function Update(seconds)
  Spawn(generator(30, seconds * 1000))
end

function Click(x, y)
  CreateFx { x = x, y = y, layer = 1, spec = "spark_burst.lua" }
end

-- Embers rising from a fire: born along a line at the emitter, they drift
-- up, are slowed and pulled back by gravity, cool from yellow to red and
-- fade out.
SetTexture("ember")
SetBlendMode(kBlendAdditiveAlpha)
SetNumParticles(300)
SetUpGravity(40)
pLife = Allocate(1)
pAge = Allocate(1)

pPosition:Init(dLocus + fRange(Vec2(-40, -4), Vec2(40, 4)))
pVelocity:Init(fRange(Vec2(-18, -120), Vec2(18, -60)))
pLife:Init(fRange(1.2, 2.6))
pScale:Init(fRange(0.5, 1.2))

pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pColor:Anim(fAlpha(fFade(pAge, Color(1, 0.9, 0.35, 1), 0.5, Color(1, 0.45, 0.1, 1), 1.2, Color(0.7, 0.12, 0.05, 1)),
                   fFade(pAge / pLife, 1, 1, 0)))
Anim(fExpire(fLess(pLife, pAge)))

local generator = NewParticleGenerator()
function Update(seconds)
  Spawn(generator(80, seconds * 1000))
end

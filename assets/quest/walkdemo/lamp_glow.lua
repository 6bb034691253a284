-- The lamp's glow: soft warm halos born at the lantern, each swelling in
-- and fading out within about half a second. Several overlap at any time,
-- so the light flickers gently. Particles are placed around (0, 0): the
-- actor draws its effect at the lantern (its particle offset).
SetTexture("lamp_glow.png")
SetBlendMode(kBlendAdditiveAlpha)
SetNumParticles(60)
pLife = Allocate(1)
pAge = Allocate(1)

pPosition:Init(fRange(Vec2(-3, -3), Vec2(3, 3)))
pLife:Init(fRange(0.25, 0.6))
pScale:Init(fRange(1.8, 2.8))

pAge:Anim(pAge + fTimeScale(1))
pColor:Anim(fAlpha(Color(1, 0.75, 0.35, 1), fFade(pAge / pLife, 0, 0.4, 0.3, 1, 0)))
Anim(fExpire(fLess(pLife, pAge)))

local generator = NewParticleGenerator()
function Update(seconds)
  Spawn(generator(24, seconds * 1000))
end

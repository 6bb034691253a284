RequireVelocity() SetUpGravity(30) pLife = Allocate(1)
SetNumParticles(70)
pPosition:Init(fRange(Vec2(0, 0), Vec2(320, 240)))
pLife:Init(fRange(0, 0.04))
pLife:Anim(pLife - fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pColor:Anim(fAlpha(pColor, fFade(pLife, 0, 0.02, 1, 0.02, 0)))
Anim(fExpire(fLess(pLife, 0)))
function Update(s) CreateParticles(70 - GetParticleCount()) end

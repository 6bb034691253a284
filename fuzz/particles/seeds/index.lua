pLife = Allocate(1) pLife:Init(2) pLife:Anim(pLife - fTimeScale(1))
Anim(fExpire(fLess(pLife, 0))) pPosition:Init(fOpenCycle(Vec2(0,0), Vec2(100,0), 10))
Anim(fDebug(pColor[4], dLocus[3], pFrame[2])) SetNumParticles(20) function Update(s) Spawn(2.5) end

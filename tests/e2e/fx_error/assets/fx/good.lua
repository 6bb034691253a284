SetNumParticles(50)
pPosition:Init(dLocus + f2dRadius(fRange(0, 100)))
pScale:Init(6)
function Update(s) Spawn(1) end

SetNumParticles(10)
pPosition:Init(dLocus +)

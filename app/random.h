#pragma once
// The platform's random generator: a 32-bit Mersenne Twister (MT19937) with
// the published seeding procedures.
#include <cstdint>

class TRandom {
 public:
  TRandom() { Seed(5489u); }
  void Seed(uint32_t seed);
  void SeedByArray(const uint32_t* key, int length);
  uint32_t Next();
  // Uniform in [0, 1).
  double NextDouble() { return Next() * (1.0 / 4294967296.0); }

 private:
  static constexpr int kN = 624;
  uint32_t state_[kN];
  int index_ = kN + 1;
};

#include "app/random.h"

#include <gtest/gtest.h>

TEST(Random, SeedByArrayMatchesTheReferenceSequence) {
  // The reference generator's published first outputs for this key.
  const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  TRandom r;
  r.SeedByArray(key, 4);
  EXPECT_EQ(r.Next(), 1067595299u);
  EXPECT_EQ(r.Next(), 955945823u);
  EXPECT_EQ(r.Next(), 477289528u);
}

TEST(Random, DefaultSeedMatchesTheStandardGenerator) {
  TRandom r;
  for (int i = 0; i < 9999; ++i) r.Next();
  EXPECT_EQ(r.Next(), 4123659995u);  // the 10000th output of MT19937 seeded with 5489
}

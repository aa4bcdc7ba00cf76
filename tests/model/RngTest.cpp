#include <gtest/gtest.h>
#include "model/Rng.h"

TEST (Rng, FirstDrawsOfDefaultState)
{
    // x = 0x9E3779B9; x ^= x<<13; x ^= x>>17; x ^= x<<5, worked by hand.
    uint32_t x = 0x9E3779B9u;
    x ^= x << 13; x ^= x >> 17; x ^= x << 5;
    nib::Rng rng;
    EXPECT_EQ (rng.next(), x);
}

TEST (Rng, ZeroSeedNeverFreezes)
{
    nib::Rng rng (0);
    EXPECT_NE (rng.state, 0u);
    EXPECT_NE (rng.next(), 0u);
}

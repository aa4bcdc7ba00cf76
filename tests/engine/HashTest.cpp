#include <gtest/gtest.h>

#include "engine/Hash.h"

TEST (Hash32, FinaliserRounds)
{
    // Worked out from the rounds x ^= x >> 15; x *= 0x2c1b3c6d; x ^= x >> 12; x *= 0x297a2d39; x ^= x >> 15.
    static_assert (nib::hash32 (0u) == 0u);
    EXPECT_EQ (nib::hash32 (1u), 0xed345605u);
    EXPECT_EQ (nib::hash32 (0x12345678u), 0xa9356e05u);
    EXPECT_EQ (nib::hash32 (0xdeadbeefu), 0xb19c7922u);
    EXPECT_LT (nib::hashUnit (0xffffffffu), 1.0);
    EXPECT_DOUBLE_EQ (nib::hashUnit (1u), 0xed345605u / 4294967296.0);
}

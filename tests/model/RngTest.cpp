#include <gtest/gtest.h>
#include "model/Rng.h"

// Expected values are worked by hand from x ^= x << 13; x ^= x >> 17; x ^= x << 5 on 32 bits.

TEST (Rng, DefaultStateAndFirstDraws)
{
    nib::Rng rng;
    EXPECT_EQ (rng.state, 0x9E3779B9u);
    EXPECT_EQ (rng.next(), 0x510C4619u);
    EXPECT_EQ (rng.state, 0x510C4619u); // the new state is the result
    EXPECT_EQ (rng.next(), 0xE02E553Eu);
    EXPECT_EQ (rng.next(), 0x7BB98F3Au);
}

TEST (Rng, SeededSequences)
{
    struct Case { uint32_t seed, first, second; };
    const Case cases[] = {
        { 1u,          0x00042021u, 0x04080601u }, // 1 -> 0x2001 -> 0x2001 -> 0x42021
        { 0x80000000u, 0x80084000u, 0x89088484u }, // bits shifted out of the top are lost
        { 0xFFFFFFFFu, 0x0003E01Fu, 0xFC07FDFFu },
    };
    for (const auto& c : cases)
    {
        nib::Rng rng (c.seed);
        EXPECT_EQ (rng.next(), c.first) << c.seed;
        EXPECT_EQ (rng.next(), c.second) << c.seed;
    }
}

TEST (Rng, DrawKinds)
{
    // State 1 gives 270369 (0x42021).
    {
        nib::Rng rng (1);
        EXPECT_EQ (rng.uniform(), 270369.0 / 4294967296.0);
    }
    {
        nib::Rng rng (1);
        EXPECT_EQ (rng.bipolar(), 270369.0 / 2147483648.0);
    }
    {
        nib::Rng rng (1);
        EXPECT_EQ (rng.below (6), 3u); // 270369 = 6 * 45061 + 3
        EXPECT_EQ (rng.state, 0x42021u);
    }
    {
        // 0x80084000 has its top bit set: read as signed it is -(0x7FF7C000).
        nib::Rng rng (0x80000000u);
        EXPECT_EQ (rng.bipolar(), -static_cast<double> (0x7FF7C000) / 2147483648.0);
        nib::Rng rng2 (0x80000000u);
        EXPECT_EQ (rng2.uniform(), static_cast<double> (0x80084000u) / 4294967296.0);
    }
    {
        // below (0) still takes exactly one draw.
        nib::Rng rng (1);
        EXPECT_EQ (rng.below (0), 0u);
        EXPECT_EQ (rng.state, 0x42021u);
    }
}

TEST (Rng, RangesHoldOverManyDraws)
{
    nib::Rng rng (12345);
    for (int i = 0; i < 10000; ++i)
    {
        const double u = rng.uniform();
        ASSERT_TRUE (u >= 0.0 && u < 1.0);
        const double b = rng.bipolar();
        ASSERT_TRUE (b >= -1.0 && b < 1.0);
        ASSERT_LT (rng.below (7), 7u);
    }
}

TEST (Rng, ZeroNeverFreezes)
{
    nib::Rng seeded (0);
    EXPECT_EQ (seeded.state, 0x9E3779B9u);
    EXPECT_EQ (seeded.next(), 0x510C4619u);

    nib::Rng reseeded (7);
    reseeded.seed (0);
    EXPECT_EQ (reseeded.state, 0x9E3779B9u);

    nib::Rng written;
    written.state = 0; // written directly, bypassing seed
    EXPECT_NE (written.next(), 0u);
    EXPECT_NE (written.state, 0u);
}

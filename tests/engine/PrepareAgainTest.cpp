// A prepare of an engine that has already played keeps its storage and clears only what was written:
// nothing it played before may ring on. Fed silence, it must sound exactly like a freshly prepared engine
// (with sound at the input the two may differ where the dice of the grains carry on, as they do).

#include "factory/FactoryBank.h"
#include "kit/EngineHarness.h"

#include <gtest/gtest.h>

namespace
{

const nib::Bank& factoryBank (const char* name)
{
    for (const auto& p : nib::getFactoryPresets())
        if (p.name == name)
            return p.bank;
    ADD_FAILURE() << "no factory preset " << name;
    static const nib::Bank none;
    return none;
}

kit::Stereo noiseInput (int n, uint32_t seed)
{
    return { kit::noise (n, seed, 0.5f), kit::noise (n, seed + 1, 0.5f) };
}

} // namespace

TEST (PrepareAgain, NothingPlayedBeforeRingsOn)
{
    struct Case
    {
        const char* played;  // preset played before the prepare
        const char* next;    // preset the prepare hands over
        double firstRate;    // rate of the first prepare; the second is always 48 kHz
    };
    // Every delay line, ring and reverb of the busy presets holds sound when the prepare comes.
    const Case cases[] = {
        { "Everything At Once", "Everything At Once", 48000.0 },
        { "Prism Rain", "Sideways Hall", 48000.0 },
        { "Frozen Lake", "Grain Clouds", 48000.0 },
        { "Worn Cassette", "Washed Away", 44100.0 },  // a different rate: storage sized anew
    };
    constexpr int n = 96000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.played) + " then " + c.next);
        kit::EngineHarness used (c.firstRate, 512, factoryBank (c.played));
        used.run (noiseInput (n, 3), kit::EngineHarness::blocks (n, 512));
        used.sampleRate = 48000.0;
        used.hostPpq = 0.0;
        used.prepare (factoryBank (c.next));

        kit::EngineHarness fresh (48000.0, 512, factoryBank (c.next));
        const kit::Stereo silence (n);
        const auto a = used.run (silence, kit::EngineHarness::blocks (n, 512));
        const auto b = fresh.run (silence, kit::EngineHarness::blocks (n, 512));
        EXPECT_TRUE (a.out.left == b.out.left && a.out.right == b.out.right)
            << "peak " << kit::peak (a.out.left) << " against " << kit::peak (b.out.left);
    }
}

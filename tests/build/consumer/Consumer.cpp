// Uses frayloom_core as another project would: the factory bank, and the engine playing one of its
// presets over a block of noise. Exits non-zero when anything is missing or silent.

#include "engine/Engine.h"
#include "factory/FactoryBank.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

int main()
{
    const auto& presets = nib::getFactoryPresets();
    if (presets.size() < 2)
    {
        std::fprintf (stderr, "consumer: %zu factory presets\n", presets.size());
        return 1;
    }

    auto engine = std::make_unique<nib::Engine>();
    engine->prepare (48000.0, 512, presets[1].bank);
    nib::Transport transport;
    transport.hasBpm = transport.hasPpq = transport.playing = true;

    std::vector<float> left (512), right (512);
    uint32_t seed = 1;
    double energy = 0.0;
    for (int block = 0; block < 200; ++block)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            left[i] = right[i] = 0.25f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
        }
        engine->setParams (nib::EngineParams());
        engine->process (left.data(), right.data(), 512, nullptr, 0, transport);
        transport.ppq += 512 * 120.0 / (48000.0 * 60.0);
        for (float x : left)
            energy += (double) x * x;
    }

    std::printf ("consumer: %zu factory presets; \"%s\" played %.1f s of audio\n", presets.size(),
                 presets[1].name.toRawUTF8(), 200 * 512 / 48000.0);
    return std::isfinite (energy) && energy > 0.0 ? 0 : 1;
}

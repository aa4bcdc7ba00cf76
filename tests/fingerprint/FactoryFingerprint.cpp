// Prints a checksum of what every factory preset renders, pattern by pattern, so that a change meant to
// leave the sound alone can be checked bit for bit: run it before and after and compare the two outputs.
//
//   frayloom_fingerprint [--bars N] [--rate HZ] [--block N] > before.txt
//
// Each SLICE and PAINT pattern pair k (1..16) of every preset plays from a fresh engine over a sustained
// band-limited saw chord with noise bursts on top, at 120 BPM.

#include "factory/FactoryBank.h"
#include "kit/BusyEngine.h"
#include "kit/EngineHarness.h"
#include "kit/Signals.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

uint64_t fnv1a (const kit::Stereo& s)
{
    uint64_t h = 1469598103934665603ull;
    for (const auto* side : { &s.left, &s.right })
        for (float x : *side)
        {
            uint32_t bits;
            std::memcpy (&bits, &x, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

} // namespace

int main (int argc, char** argv)
{
    int bars = 4, block = 512;
    double fs = 48000.0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string arg = argv[i];
        if (arg == "--bars")       bars = std::atoi (argv[i + 1]);
        else if (arg == "--rate")  fs = std::atof (argv[i + 1]);
        else if (arg == "--block") block = std::atoi (argv[i + 1]);
        else
        {
            std::fprintf (stderr, "usage: frayloom_fingerprint [--bars N] [--rate HZ] [--block N]\n");
            return 2;
        }
    }
    if (bars < 1 || block < 1 || fs < 8000.0)
    {
        std::fprintf (stderr, "frayloom_fingerprint: bars and block must be positive, rate at least 8000\n");
        return 2;
    }

    const int n = (int) (bars * 2.0 * fs);  // 2 s per bar at 120 BPM
    kit::Stereo input = kit::dual (kit::sawChord ({ 110.0, 138.59, 164.81, 220.0 }, fs, n, 0.4f));
    const kit::Stereo bursts = kit::noiseBursts (n, fs);
    for (int i = 0; i < n; ++i)
    {
        input.left[(size_t) i] += 0.5f * bursts.left[(size_t) i];
        input.right[(size_t) i] += 0.5f * bursts.right[(size_t) i];
    }

    for (const auto& preset : nib::getFactoryPresets())
    {
        std::string line;
        for (int k = 0; k < 16; ++k)
        {
            kit::EngineHarness h (fs, block, preset.bank);
            h.params.slicePattern = k;
            h.params.paintPattern = k;
            const auto rec = h.run (input, kit::EngineHarness::blocks (n, block));
            char text[24];
            std::snprintf (text, sizeof text, " %016llx", (unsigned long long) fnv1a (rec.out));
            line += text;
        }
        std::printf ("%-20s%s\n", preset.name.toRawUTF8(), line.c_str());
        std::fflush (stdout);
    }
    return 0;
}

// Prints a checksum of what every factory preset renders, one line per preset and pattern, so that a
// change meant to leave the sound alone can be checked bit for bit; with --check it compares with a
// reference file written before and names the lines that differ.
//
//   frayloom_fingerprint [--bars N] [--rate HZ] [--block N] [--jobs N] > reference.txt
//   frayloom_fingerprint --check reference.txt
//
// Each SLICE and PAINT pattern pair k (1..16) of every preset plays from a fresh engine over a sustained
// band-limited saw chord with noise bursts on top, at 120 BPM.

#include "factory/FactoryBank.h"
#include "kit/BusyEngine.h"
#include "kit/EngineHarness.h"
#include "kit/Parallel.h"
#include "kit/Signals.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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

// "Name  k  checksum": the name padded so the columns line up; a reader splits from the right.
std::string lineOf (const juce::String& preset, int pattern, uint64_t checksum)
{
    char text[128];
    std::snprintf (text, sizeof text, "%-20s %2d %016llx", preset.toRawUTF8(), pattern, (unsigned long long) checksum);
    return text;
}

// The preset and pattern of a line, its key in a comparison.
std::string keyOf (const std::string& line)
{
    const auto last = line.find_last_of (' ');
    return juce::String (line.substr (0, last == std::string::npos ? 0 : last)).trim().toStdString();
}

} // namespace

int main (int argc, char** argv)
{
    int bars = 4, block = 512, jobs = kit::defaultJobs();
    double fs = 48000.0;
    std::string check;
    for (int i = 1; i < argc; i += 2)
    {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value != nullptr && arg == "--bars")       bars = std::atoi (value);
        else if (value != nullptr && arg == "--rate")  fs = std::atof (value);
        else if (value != nullptr && arg == "--block") block = std::atoi (value);
        else if (value != nullptr && arg == "--jobs")  jobs = std::atoi (value);
        else if (value != nullptr && arg == "--check") check = value;
        else
        {
            std::fprintf (stderr, "usage: frayloom_fingerprint [--bars N] [--rate HZ] [--block N] [--jobs N] [--check FILE]\n");
            return 2;
        }
    }
    if (bars < 1 || block < 1 || fs < 8000.0)
    {
        std::fprintf (stderr, "frayloom_fingerprint: bars and block must be positive, rate at least 8000\n");
        return 2;
    }

    std::vector<std::string> expected;
    if (! check.empty())
    {
        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (check);
        juce::StringArray lines;
        file.readLines (lines);
        lines.removeEmptyStrings();
        if (! file.existsAsFile() || lines.isEmpty())
        {
            std::fprintf (stderr, "frayloom_fingerprint: cannot read a reference from %s\n", file.getFullPathName().toRawUTF8());
            return 2;
        }
        for (const auto& l : lines)
            expected.push_back (l.trimEnd().toStdString());
    }

    const int n = (int) (bars * 2.0 * fs);  // 2 s per bar at 120 BPM
    kit::Stereo input = kit::dual (kit::sawChord ({ 110.0, 138.59, 164.81, 220.0 }, fs, n, 0.4f));
    const kit::Stereo bursts = kit::noiseBursts (n, fs);
    for (int i = 0; i < n; ++i)
    {
        input.left[(size_t) i] += 0.5f * bursts.left[(size_t) i];
        input.right[(size_t) i] += 0.5f * bursts.right[(size_t) i];
    }

    const auto& presets = nib::getFactoryPresets();
    std::vector<std::string> now (presets.size() * 16);
    kit::forEachParallel ((int) now.size(), jobs, [&] (int i)
    {
        const auto& preset = presets[(size_t) i / 16];
        const int k = i % 16;
        kit::EngineHarness h (fs, block, preset.bank);
        h.params.slicePattern = k;
        h.params.paintPattern = k;
        const auto rec = h.run (input, kit::EngineHarness::blocks (n, block));
        now[(size_t) i] = lineOf (preset.name, k + 1, fnv1a (rec.out));
    });
    if (check.empty())
    {
        for (const auto& l : now)
            std::printf ("%s\n", l.c_str());
        return 0;
    }

    std::map<std::string, std::string> byKey;
    for (const auto& l : expected)
        byKey[keyOf (l)] = l;
    int differing = 0;
    for (const auto& l : now)
    {
        const auto found = byKey.find (keyOf (l));
        if (found == byKey.end())
            std::printf ("not in the reference: %s\n", l.c_str());
        else if (found->second != l)
            std::printf ("reference: %s\nnow:       %s\n", found->second.c_str(), l.c_str());
        else
        {
            byKey.erase (found);
            continue;
        }
        if (found != byKey.end())
            byKey.erase (found);
        ++differing;
    }
    for (const auto& [key, l] : byKey)
    {
        std::printf ("no longer rendered: %s\n", l.c_str());
        ++differing;
    }
    if (differing == 0)
    {
        std::printf ("frayloom_fingerprint: all %d preset patterns render as in %s\n", (int) now.size(), check.c_str());
        return 0;
    }
    std::printf ("frayloom_fingerprint: %d preset pattern(s) differ from %s.\n"
                 "A change meant to leave the sound alone has changed it: find out why. If the change of sound is\n"
                 "deliberate, write the reference again from a Release build and commit it with the change, saying\n"
                 "in the commit message why the sound changed:\n"
                 "    build/release/tests/frayloom_fingerprint > tests/fingerprint/reference.txt\n",
                 differing, check.c_str());
    return 1;
}

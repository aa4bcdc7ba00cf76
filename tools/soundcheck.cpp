// Renders every factory preset through the processor as a host does (48 kHz, 64-sample blocks, 120 BPM)
// and writes the renders, or compares them with renders written before: the check that a change meant to
// make the engine cheaper leaves its sound alone.
//
//   soundcheck write DIR   [--only NAME]... [--block N]
//   soundcheck compare DIR [--only NAME]... [--block N] [--limit DB]
//
// The material: sustained chord and noise bursts on the beat for eight seconds, two seconds of silence
// with the transport running (tails), then two seconds of the chord with the transport stopped. compare
// prints, per preset, the energy of the difference against the energy of the reference render in dB and
// the largest sample difference, and fails when any preset differs by more than the limit (-100 dB).

#include "HostPlay.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr double kBpm = 120.0;

struct Stereo
{
    std::vector<float> left, right;
};

Stereo material()
{
    const int n = (int) (12.0 * kRate);
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    const auto nl = hostplay::noise (n, 11, 0.4f), nr = hostplay::noise (n, 12, 0.4f);
    const double samplesPerBeat = kRate * 60.0 / kBpm;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / kRate;
        const bool chordOn = t < 6.0 || t >= 10.0;
        double chord = 0.0;
        if (chordOn)
            for (double f : { 220.0, 277.18, 329.63 })
                chord += 0.12 * std::sin (2.0 * juce::MathConstants<double>::pi * f * t);
        const double beatPos = std::fmod (i, samplesPerBeat) / samplesPerBeat;
        const float burst = t < 8.0 && beatPos < 0.3 ? (float) std::exp (-beatPos * 12.0) : 0.0f;
        s.left[(size_t) i] = (float) chord + burst * nl[(size_t) i];
        s.right[(size_t) i] = (float) (0.8 * chord) + burst * nr[(size_t) i];
    }
    return s;
}

Stereo render (int index, int block)
{
    hostplay::Player player (kRate, block);
    player.head.bpm = kBpm;
    Stereo out = material();
    if (! player.load (index))
        return {};
    const int n = (int) out.left.size();
    const int stopAt = (int) (10.0 * kRate);
    for (int pos = 0; pos < n; pos += block)
    {
        player.head.playing = pos < stopAt;
        player.play (out.left.data() + pos, out.right.data() + pos, std::min (block, n - pos));
    }
    return out;
}

juce::File fileOf (const juce::File& dir, int index)
{
    return dir.getChildFile (hostplay::factoryName (index).replaceCharacter (' ', '_') + ".f32");
}

bool write (const juce::File& file, const Stereo& s)
{
    juce::MemoryBlock data;
    data.append (s.left.data(), s.left.size() * sizeof (float));
    data.append (s.right.data(), s.right.size() * sizeof (float));
    return file.replaceWithData (data.getData(), data.getSize());
}

bool read (const juce::File& file, Stereo& s)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() % (2 * sizeof (float)) != 0)
        return false;
    const size_t n = data.getSize() / (2 * sizeof (float));
    const auto* f = static_cast<const float*> (data.getData());
    s.left.assign (f, f + n);
    s.right.assign (f + n, f + 2 * n);
    return true;
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    if (argc < 3 || (juce::String (argv[1]) != "write" && juce::String (argv[1]) != "compare"))
    {
        std::fprintf (stderr, "usage: soundcheck write|compare DIR [--only NAME]... [--block N] [--limit DB]\n");
        return 2;
    }
    const bool writing = juce::String (argv[1]) == "write";
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    juce::StringArray only;
    int block = 64;
    double limit = -100.0;
    for (int i = 3; i + 1 < argc; i += 2)
    {
        const juce::String arg (argv[i]), value (argv[i + 1]);
        if (arg == "--only")
            only.add (value);
        else if (arg == "--block")
            block = juce::jlimit (1, 8192, value.getIntValue());
        else if (arg == "--limit")
            limit = value.getDoubleValue();
    }
    if (writing)
        dir.createDirectory();

    int failures = 0;
    double worst = -400.0;
    for (int index = 0; index < hostplay::factoryCount(); ++index)
    {
        const auto name = hostplay::factoryName (index);
        if (! only.isEmpty() && ! only.contains (name))
            continue;
        const Stereo now = render (index, block);
        if (writing)
        {
            if (now.left.empty() || ! write (fileOf (dir, index), now))
            {
                std::fprintf (stderr, "soundcheck: cannot render or write \"%s\"\n", name.toRawUTF8());
                ++failures;
            }
            continue;
        }

        Stereo before;
        if (! read (fileOf (dir, index), before) || before.left.size() != now.left.size())
        {
            std::printf ("%-24s no reference render\n", name.toRawUTF8());
            ++failures;
            continue;
        }
        double ref = 0.0, diff = 0.0;
        float largest = 0.0f;
        for (const auto& [a, b] : { std::pair { &before.left, &now.left }, std::pair { &before.right, &now.right } })
            for (size_t i = 0; i < a->size(); ++i)
            {
                const double d = (double) (*b)[i] - (double) (*a)[i];
                ref += (double) (*a)[i] * (double) (*a)[i];
                diff += d * d;
                largest = std::max (largest, std::abs ((*b)[i] - (*a)[i]));
            }
        const double db = diff == 0.0 ? -400.0 : 10.0 * std::log10 (diff / std::max (ref, 1e-30));
        const bool bad = ! std::isfinite (db) || db > limit;
        worst = std::max (worst, db);
        failures += bad ? 1 : 0;
        std::printf ("%-24s %8.1f dB  largest %.3g%s\n", name.toRawUTF8(), db, (double) largest, bad ? "  DIFFERS" : "");
    }
    if (! writing)
        std::printf ("worst %.1f dB, %d above %.0f dB\n", worst, failures, limit);
    return failures == 0 ? 0 : 1;
}

// Renders every factory preset through the processor as a host does (48 kHz, 64-sample blocks, 120 BPM)
// and writes the renders, or compares them with renders written before: the check that a change meant to
// make the engine cheaper leaves its sound alone. scan listens to every pattern for clicks and bursts.
//
//   soundcheck write DIR   [--only NAME]... [--block N]
//   soundcheck compare DIR [--only NAME]... [--block N] [--limit DB]
//   soundcheck scan        [--only NAME]... [--pattern N]... [--material chord|sweep|tones|bass|all]...
//                          [--block N] [--jobs N] [--table FILE] [--click-limit TIMES] [--burst-limit DB]
//
// The material of write and compare: sustained chord and noise bursts on the beat for eight seconds, two
// seconds of silence with the transport running (tails), then two seconds of the chord with the transport
// stopped. compare prints, per preset, the energy of the difference against the energy of the reference
// render in dB and the largest sample difference, and fails when any preset differs by more than the
// limit (-100 dB).
//
// scan plays every SLICE and PAINT pattern pair that holds content, of every factory preset, over a
// sustained saw chord, or over smooth material: a sine sweep, held sine tones, a bass line
// (tests/kit/ClickScan.h), and prints a table of every click above 3 times the local
// envelope and every burst above 12 kHz more than 20 dB over its surroundings (or the limits given), with
// the steps and what plays there. It fails when a finding is not at an edge the sound is meant to have.

#include "HostPlay.h"
#include "kit/ClickScan.h"
#include "kit/Parallel.h"

#include <juce_events/juce_events.h>

#include <chrono>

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

// What one preset pattern pair gave.
struct Scanned
{
    int preset = 0, pattern = 0;  // pattern 0..15
    kit::Material material = kit::Material::chord;
    double seconds = 0.0;
    std::vector<kit::ScanFinding> findings;
};

// Findings of one preset pattern at the same place in both patterns (each pass of the pattern repeats
// them) make one row: every time, the largest reading, all that plays there. The row is excused only when
// an intended edge plays at every one of its times.
struct Row
{
    std::string text;
    bool excused = false;
};

std::vector<Row> findingRows (const juce::String& preset, const std::vector<kit::ScanFinding>& findings)
{
    auto samePlace = [] (const kit::ScanFinding& a, const kit::ScanFinding& b)
    {
        return a.click == b.click && a.material == b.material && std::abs (a.sliceStep - b.sliceStep) <= 0.03 && std::abs (a.paintStep - b.paintStep) <= 0.03;
    };
    std::vector<Row> rows;
    std::vector<bool> done (findings.size(), false);
    for (size_t i = 0; i < findings.size(); ++i)
    {
        if (done[i])
            continue;
        const auto& f = findings[i];
        juce::StringArray times, playing, edges;
        double worst = f.measure, size = f.size;
        bool excused = true;
        for (size_t j = i; j < findings.size(); ++j)
            if (! done[j] && samePlace (f, findings[j]))
            {
                const auto& g = findings[j];
                done[j] = true;
                times.add (juce::String (g.seconds, 3));
                if (g.measure > worst)
                    size = g.size;
                worst = std::max (worst, g.measure);
                playing.addIfNotAlreadyThere (g.playing.empty() ? "-" : juce::String (g.playing));
                for (const auto& edge : juce::StringArray::fromTokens (juce::String (g.hardEdge), ",", ""))
                    edges.addIfNotAlreadyThere (edge.trim());
                excused = excused && ! g.hardEdge.empty();
            }
        edges.removeEmptyStrings();
        const auto reading = f.click ? juce::String (worst, 1) + "x (" + juce::String (size, 4) + ")" : juce::String (worst, 1) + " dB";
        char text[2048];
        std::snprintf (text, sizeof text, "| %s | %d | %s | %s | %.2f | %.2f | %s | %s | %s | %s |", preset.toRawUTF8(),
                       f.pattern, kit::materialName (f.material), f.click ? "click" : "burst", f.sliceStep, f.paintStep,
                       times.joinIntoString (", ").toRawUTF8(), reading.toRawUTF8(), playing.joinIntoString (" / ").toRawUTF8(),
                       excused ? edges.joinIntoString (", ").toRawUTF8() : "-");
        rows.push_back ({ text, excused });
    }
    return rows;
}

int scan (int argc, char** argv)
{
    juce::StringArray only;
    std::vector<int> patterns;
    int jobs = kit::defaultJobs();
    kit::ScanSettings settings;
    juce::File table;
    std::vector<kit::Material> materials;
    for (int i = 2; i < argc; i += 2)
    {
        const juce::String arg (argv[i]);
        const juce::String value = i + 1 < argc ? juce::String (argv[i + 1]) : juce::String();
        if (i + 1 >= argc)
        {
            std::fprintf (stderr, "soundcheck: %s needs a value\n", argv[i]);
            return 2;
        }
        if (arg == "--only")
            only.add (value);
        else if (arg == "--pattern" && value.containsOnly ("0123456789") && value.getIntValue() >= 1 && value.getIntValue() <= 16)
            patterns.push_back (value.getIntValue() - 1);
        else if (arg == "--material" && (value == "all" || kit::materialNamed (value.toStdString())))
        {
            for (const auto m : kit::kMaterials)
                if ((value == "all" || kit::materialNamed (value.toStdString()) == m)
                    && std::find (materials.begin(), materials.end(), m) == materials.end())
                    materials.push_back (m);
        }
        else if (arg == "--block" && value.containsOnly ("0123456789") && value.getIntValue() >= 1 && value.getIntValue() <= 4096)
            settings.block = value.getIntValue();
        else if (arg == "--jobs" && value.containsOnly ("0123456789") && value.getIntValue() >= 1)
            jobs = value.getIntValue();
        else if (arg == "--click-limit" && value.getDoubleValue() > 0.0)
            settings.clickLimit = value.getDoubleValue();
        else if (arg == "--burst-limit" && value.getDoubleValue() > 0.0)
            settings.burstLimitDb = value.getDoubleValue();
        else if (arg == "--table")
            table = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else
        {
            std::fprintf (stderr, "soundcheck: bad option %s %s (--pattern 1..16, --material chord|sweep|tones|bass|all, --block 1..4096, --jobs 1 or more, limits above 0)\n",
                          argv[i], value.toRawUTF8());
            return 2;
        }
    }

    if (materials.empty())
        materials.push_back (kit::Material::chord);
    const auto& presets = nib::getFactoryPresets();
    std::vector<Scanned> work;
    for (int p = 0; p < (int) presets.size(); ++p)
        for (int k = 0; k < nib::kNumPatterns; ++k)
            if ((only.isEmpty() || only.contains (presets[(size_t) p].name))
                && (patterns.empty() || std::find (patterns.begin(), patterns.end(), k) != patterns.end())
                && kit::holdsContent (presets[(size_t) p].bank, k))
                for (const auto m : materials)
                    work.push_back ({ p, k, m, kit::scanSeconds (presets[(size_t) p].bank, k, 120.0), {} });

    const auto started = std::chrono::steady_clock::now();
    kit::forEachParallel ((int) work.size(), jobs, [&] (int i)
    {
        auto s = settings;
        s.material = work[(size_t) i].material;
        work[(size_t) i].findings = kit::scanPattern (presets[(size_t) work[(size_t) i].preset].bank, work[(size_t) i].pattern, s);
    });
    const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

    // What was scanned, per preset; then every place found.
    juce::String summary, unintendedRows, intendedRows;
    summary << "| preset | patterns scanned (seconds each) | places found | not at an intended edge |\n|---|---|---|---|\n";
    int places = 0, unintended = 0;
    double audio = 0.0;
    for (int p = 0; p < (int) presets.size(); ++p)
    {
        juce::StringArray scanned;
        int found = 0, bad = 0;
        for (const auto& w : work)
            if (w.preset == p)
            {
                scanned.addIfNotAlreadyThere (juce::String (w.pattern + 1) + " (" + juce::String (w.seconds, 0) + ")");
                audio += w.seconds;
                for (const auto& row : findingRows (presets[(size_t) p].name, w.findings))
                {
                    (row.excused ? intendedRows : unintendedRows) << row.text << "\n";
                    ++found;
                    bad += row.excused ? 0 : 1;
                }
            }
        if (! scanned.isEmpty())
            summary << "| " << presets[(size_t) p].name << " | " << scanned.joinIntoString (", ") << " | " << found << " | " << bad << " |\n";
        places += found;
        unintended += bad;
    }
    juce::String out;
    const juce::String header = "| preset | pattern | material | kind | SLICE step | PAINT step | times s | largest | playing | intended edge |\n"
                                "|---|---|---|---|---|---|---|---|---|---|\n";
    out << summary << "\nNot at an intended edge:\n\n" << header << unintendedRows << "\nAt an intended edge:\n\n"
        << header << intendedRows << "\n" << (int) work.size() << " preset patterns, " << juce::String (audio, 0)
        << " s of audio scanned in " << juce::String (took, 1) << " s on " << jobs << " threads: " << places
        << " places found, " << unintended << " of them not at an intended edge.\n";

    std::printf ("%s", out.toRawUTF8());
    if (table != juce::File() && ! table.replaceWithText (out))
    {
        std::fprintf (stderr, "soundcheck: cannot write %s\n", table.getFullPathName().toRawUTF8());
        return 1;
    }
    return unintended == 0 ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    if (argc >= 2 && juce::String (argv[1]) == "scan")
        return scan (argc, argv);
    if (argc < 3 || (juce::String (argv[1]) != "write" && juce::String (argv[1]) != "compare"))
    {
        std::fprintf (stderr, "usage: soundcheck write|compare DIR [--only NAME]... [--block N] [--limit DB]\n"
                              "       soundcheck scan [--only NAME]... [--pattern N]... [--material chord|sweep|tones|bass|all]... "
                              "[--block N] [--jobs N] [--table FILE] [--click-limit TIMES] [--burst-limit DB]\n");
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

// Factory patterns as a listener meets them: no click above 3 times the local envelope and no burst above
// 12 kHz more than 20 dB over its surroundings, except at an edge the playing cell or lane is meant to have
// (a gate, a stop, a mute, held samples, a crackle...). `soundcheck scan` listens to every pattern of every
// preset on every material; these tests hold sets small enough for every build: on the held chord, one that
// covers loop moves, filters, gates, chance and conditions, grains, echoes and reverbs; on the smooth
// material (a sine sweep, held tones, a bass line), where a step of 0.01 stands out, one that covers loop
// moves and order, held samples, scratches, tape stops and tails.

#include "factory/FactoryBank.h"
#include "kit/ClickScan.h"
#include "kit/Parallel.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{

// A factory preset's bank by its name, or null.
const nib::Bank* factoryBank (const std::string& name)
{
    for (const auto& p : nib::getFactoryPresets())
        if (p.name.toStdString() == name)
            return &p.bank;
    return nullptr;
}

// The sweep at host blocks of 256, as the places these tests name were found.
kit::ScanSettings sweepAt256()
{
    kit::ScanSettings settings;
    settings.material = kit::Material::sweep;
    settings.block = 256;
    return settings;
}

// Scans every pattern with content of the named presets on each material; returns how many presets were
// found, how many preset patterns scanned, and the places not at an intended edge (the first 20 named).
struct Scanned
{
    int presets = 0, patterns = 0, unintended = 0;
    juce::String first;
};

Scanned scan (const std::vector<std::string>& names, const std::vector<kit::Material>& materials)
{
    struct Work
    {
        const nib::FactoryPreset* preset;
        int pattern;
        kit::Material material;
        std::vector<kit::ScanFinding> findings;
    };
    Scanned result;
    std::vector<Work> work;
    for (const auto& p : nib::getFactoryPresets())
        if (std::find (names.begin(), names.end(), p.name.toStdString()) != names.end())
        {
            ++result.presets;
            for (int k = 0; k < nib::kNumPatterns; ++k)
                if (kit::holdsContent (p.bank, k))
                {
                    ++result.patterns;
                    for (const auto m : materials)
                        work.push_back ({ &p, k, m, {} });
                }
        }

    kit::forEachParallel ((int) work.size(), kit::defaultJobs(), [&] (int i)
    {
        kit::ScanSettings settings;
        settings.material = work[(size_t) i].material;
        work[(size_t) i].findings = kit::scanPattern (work[(size_t) i].preset->bank, work[(size_t) i].pattern, settings);
    });
    juce::StringArray found;
    for (const auto& w : work)
        for (const auto& f : w.findings)
            if (f.hardEdge.empty())
                found.add (w.preset->name + " pattern " + juce::String (f.pattern) + " on the " + kit::materialName (f.material)
                           + ": " + (f.click ? "click " : "burst ") + juce::String (f.measure, 1) + (f.click ? "x" : " dB")
                           + " at " + juce::String (f.seconds, 3) + " s, SLICE step " + juce::String (f.sliceStep, 2)
                           + ", PAINT step " + juce::String (f.paintStep, 2) + " (" + f.playing + ")");
    result.unintended = found.size();
    found.removeRange (20, found.size());
    result.first = found.joinIntoString ("\n");
    return result;
}

} // namespace

TEST (FactoryClickScan, CoveringPresetsPlayEveryPatternWithoutClicks)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A listening test: the sanitizer builds run the same engine code in the engine tests, and would take
    // a minute over this one.
    GTEST_SKIP();
#endif
    const std::vector<std::string> names { "First Steps", "Gate Keeper", "Dice Groove", "Eight Bar Lift",
                                           "Washed Away", "Grain Weather", "Echo Throws" };
    const auto s = scan (names, { kit::Material::chord });
    ASSERT_EQ (s.presets, (int) names.size());
    ASSERT_GE (s.patterns, (int) names.size() * 8);  // each fills patterns 1 to 8
    EXPECT_EQ (s.unintended, 0) << "the first of them:\n" << s.first;
}

TEST (FactoryClickScan, CoveringPresetsPlaySmoothMaterialWithoutSteps)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP();
#endif
    const std::vector<std::string> names { "Swapped Break", "Bit Staircase", "Scratch Pad", "Pull The Plug",
                                           "Frozen Lake", "Echo Throws", "Washed Away" };
    const auto s = scan (names, { kit::Material::sweep, kit::Material::tones, kit::Material::bass });
    ASSERT_EQ (s.presets, (int) names.size());
    ASSERT_GE (s.patterns, (int) names.size() * 8);
    EXPECT_EQ (s.unintended, 0) << "the first of them:\n" << s.first;
}

// A lane's unit fades out for 3 ms after its block ends, in the host block after the one whose end last
// saw the block running: what it plays there is still its own. Polymeter Party's PAINT pattern 3 holds a
// CRUSH block (6 bits at 8 kHz) on every fifth step; the one on step 41 ends at 5.125 s, and at host
// blocks of 256 its held samples fade out past the end of the last host block in which it ran.
TEST (FactoryClickScan, NamesALaneFadingOutAfterItsBlock)
{
    const auto* bank = factoryBank ("Polymeter Party");
    ASSERT_NE (bank, nullptr);
    int near = 0;
    for (const auto& f : kit::scanPattern (*bank, 2, sweepAt256()))
        if (f.seconds >= 5.125 && f.seconds < 5.125 + 0.004)
        {
            ++near;
            EXPECT_NE (f.playing.find ("CRUSH"), std::string::npos) << f.playing;
            EXPECT_NE (f.hardEdge.find ("held samples"), std::string::npos) << f.seconds << " s: " << f.playing;
        }
    EXPECT_GT (near, 0);
}

// Every effect slot opens and closes with a 3 ms linear gate; on smooth material the gain's corners show
// where it turns. Ring Circus SLICE pattern 2 plays a one-step Ring cell on every odd step: where the cell
// on step 1 ends (0.125 s) its slot closes, and what the scan finds there is within what such a corner
// gives, so it is named. A Ring cell's start restarts its carrier (pattern 3, step 2 at 0.125 s): that
// departure, tens of times larger, is named as the restart and not taken for a corner.
TEST (FactoryClickScan, NamesAnEffectGateCornerAndNothingLarger)
{
    const auto* bank = factoryBank ("Ring Circus");
    ASSERT_NE (bank, nullptr);
    struct Case
    {
        int pattern;
        const char* named;
        bool corner;
    };
    for (const Case c : { Case { 1, "effect gate corner", true }, Case { 2, "carrier restart", false } })
    {
        int near = 0;
        for (const auto& f : kit::scanPattern (*bank, c.pattern, sweepAt256()))
            if (f.click && f.seconds >= 0.125 && f.seconds < 0.125 + 0.006)
            {
                ++near;
                EXPECT_NE (f.hardEdge.find (c.named), std::string::npos) << "pattern " << c.pattern + 1 << ": " << f.hardEdge;
                EXPECT_EQ (f.hardEdge.find ("effect gate corner") != std::string::npos, c.corner) << f.size;
            }
        EXPECT_GT (near, 0) << "pattern " << c.pattern + 1;
    }
}

namespace
{

// The clicks the sweep scan of a preset's pattern finds within 4 ms of `at` seconds, with a step planted
// in what the engine plays from there on.
std::vector<kit::ScanFinding> sweepClicksNear (const std::string& name, int pattern, double at, float step)
{
    const auto* bank = factoryBank (name);
    if (bank == nullptr)
        return {};
    auto settings = sweepAt256();
    settings.step = step;
    settings.stepAt = at;
    std::vector<kit::ScanFinding> near;
    for (const auto& f : kit::scanPattern (*bank, pattern, settings))
        if (f.click && std::abs (f.seconds - at) < 0.004)
            near.push_back (f);
    return near;
}

// A place of a preset's pattern on the sweep, with a step planted there or none.
struct Planted
{
    const char* preset;
    int pattern;
    double at;
    float step;
};

// Around each case the scan finds clicks; they are named `name` where nothing was planted and not where a
// step was. `playing`, where given, plays at each.
void expectNamedUnlessPlanted (std::initializer_list<Planted> cases, const std::string& name, const char* playing = nullptr)
{
    for (const Planted& c : cases)
    {
        const auto near = sweepClicksNear (c.preset, c.pattern, c.at, c.step);
        EXPECT_FALSE (near.empty()) << c.preset << " " << c.at << " s, step " << c.step;
        for (const auto& f : near)
        {
            if (playing != nullptr)
            {
                EXPECT_NE (f.playing.find (playing), std::string::npos) << c.preset << " " << c.at << " s: " << f.playing;
            }
            EXPECT_EQ (f.hardEdge == name, c.step == 0.0f) << c.preset << " " << c.at << " s, step " << c.step << ": " << f.hardEdge;
        }
    }
}

} // namespace

// A Warm or Tube drive bends what reaches it as deep as its gain times that level: Talking Steps' vowel
// ceiling feeds its PAINT DRIVE lane (Amount 0.25 to 0.3, 9 to 10.8 dB) at -3 dBFS, as deep a bend as
// 12 dB on the -6 dBFS material. On the sweep of pattern 1 the bend leaves places at 9.006 s and
// 10.004 s, named as saturation. A step of 0.01 (either way) planted after the drive while it plays as
// hot, at 9.25 s and 9.5 s, is the drive's doing by no measure and is not excused.
TEST (FactoryClickScan, NamesADriveBentByWhatReachesItAndNoStepBesideIt)
{
    const char* p = "Talking Steps";
    expectNamedUnlessPlanted ({ { p, 0, 9.006, 0.0f }, { p, 0, 10.004, 0.0f }, { p, 0, 9.25, 0.01f }, { p, 0, 9.25, -0.01f },
                                { p, 0, 9.5, 0.01f }, { p, 0, 9.5, -0.01f } },
                              "saturation", "DRIVE");
}

// An echo's own send gate opens and closes over 3 ms straight ramps; only the echo plays their corners,
// a trip or more later. Polymeter Party's PAINT pattern 4 holds a one-step ECHO block on step 16 (1.875
// to 2.0 s, 1/16. = 0.1875 s): its close comes back at 2.191 s on the sweep, named as such. A step of
// 0.004, as small as that repeat, planted while the echo still sounds but away from any trip of a turn
// (2.3 s), is not; nor is a step of 0.05 planted on the repeat, larger than any corner of the sweep there.
TEST (FactoryClickScan, NamesAnEchoOfItsGateCornerAndNoStepBesideIt)
{
    const char* p = "Polymeter Party";
    expectNamedUnlessPlanted ({ { p, 3, 2.191, 0.0f }, { p, 3, 2.3, 0.004f }, { p, 3, 2.3, -0.004f }, { p, 3, 2.191, 0.05f } },
                              "echo of a gate corner");
}

// A light drive makes places of its own where what reaches it is smooth: Half Time Waiter's PAINT DRIVE
// lane (Warm, Amount 0.22, far from bending the -6 dBFS material's peaks) turns the 4 ms crossfade of
// two sweep readings on pattern 3 (10.753 s) into products of its own; named as saturation. A step of
// 0.01 planted after the drive while it plays (11.2 s) is not the curve's doing and is not excused.
TEST (FactoryClickScan, NamesALightDriveMakingItsOwnPlaceAndNoStepBesideIt)
{
    const char* p = "Half Time Waiter";
    expectNamedUnlessPlanted ({ { p, 2, 10.753, 0.0f }, { p, 2, 11.2, 0.01f }, { p, 2, 11.2, -0.01f } }, "saturation", "DRIVE");
}

// A stepped Pitch or Tune value moved by a modulator changes a time player's read rate at once, with no
// break in its phase: on the sweep the tone jumps in pitch. Last Bar Panic's PAINT pattern 4 moves its
// STUTTER Pitch up one bin at a time over a block (5.643, 5.684, 5.765 s), and Backwards Glance's pattern 8
// moves its REVERSE Tune by a Random modulator every 1/16 (6.125 s); those places are named. A step of 0.01
// planted between two of Last Bar Panic's (5.74 s) is not.
TEST (FactoryClickScan, NamesAReadRateStepAndNoStepBesideIt)
{
    const char* p = "Last Bar Panic";
    expectNamedUnlessPlanted ({ { p, 3, 5.643, 0.0f }, { p, 3, 5.684, 0.0f }, { p, 3, 5.765, 0.0f },
                                { "Backwards Glance", 7, 6.125, 0.0f }, { p, 3, 5.74, 0.01f }, { p, 3, 5.74, -0.01f } },
                              "read rate step");
}

// A ring read at a rate above 1.4143 moves to the next interpolation table, whose cutoff is lower: on
// the sweep's top octaves the level drops at once, phase-continuous, by the ratio of the two tables' gains.
// A STUTTER block of Last Bar Panic 4 (7.847 s) and Repeat cells of Snare Ladder 6 (7.964 s) and 8
// (7.357 s) cross it as their pitch glides; those places are named. A step of 0.01 planted while Snare
// Ladder 8's Repeat plays, away from a crossing (7.2 s, 7.5 s), is not.
TEST (FactoryClickScan, NamesAReadTableSwitchAndNoStepBesideIt)
{
    expectNamedUnlessPlanted ({ { "Last Bar Panic", 3, 7.847, 0.0f }, { "Snare Ladder", 5, 7.964, 0.0f },
                                { "Snare Ladder", 7, 7.357, 0.0f }, { "Snare Ladder", 7, 7.2, 0.01f },
                                { "Snare Ladder", 7, 7.5, -0.01f } },
                              "read table switch");
}

// A PAINT REVERSE block plays back what it recorded, and with it a PingPong cell's turn it recorded
// while it sounded itself, so that the scan heard the block rather than the turn then. Backwards
// Glance 8's block from 5.5 s replays the turn at 5.375 s at 5.618 s: named as a replay. A step of 0.01
// planted while the same block plays (5.58 s, 5.595 s), reading back from about 5.42 s and 5.405 s, clear
// of the turn, is not.
TEST (FactoryClickScan, NamesAReplayedTurnTheScanDidNotHearAndNoStepBesideIt)
{
    const char* p = "Backwards Glance";
    expectNamedUnlessPlanted ({ { p, 7, 5.618, 0.0f }, { p, 7, 5.58, -0.01f }, { p, 7, 5.595, 0.01f } },
                              "replay of an intended edge", "PAINT REVERSE");
}
